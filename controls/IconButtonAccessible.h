#pragma once
// What a screen reader learns of an icon button: a push button named by its caption (or
// the name it was given), that says it opens a menu when it has one and shows that menu
// as its child while it is open, and that says whether it is checked in check-box mode.

#include <QAccessibleWidget>

class CIconButton;

class CIconButtonAccessible : public QAccessibleWidget {
public:
    explicit CIconButtonAccessible(CIconButton* button);

    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text kind) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    QStringList actionNames() const override;
    void doAction(const QString& action) override;
    QStringList keyBindingsForAction(const QString& action) const override;

    // Answers for every icon button once installed (QAccessible::installFactory).
    static QAccessibleInterface* Factory(const QString& className, QObject* object);

private:
    CIconButton* Button() const;
    QAccessibleInterface* ShownMenu() const;
};
