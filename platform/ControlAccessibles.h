#pragma once
// What a screen reader learns of the templates' controls where Qt's own account would
// mislead it.
//
// A drop-down list is a combo box named by its label (the static text before it in its
// template, or the name it was given) whose value is the choice it shows. Qt's own account
// names a drop-down by its value on this desktop and leaves the label to a relation, so
// the reader said "3264×2448", not "分辨率".
//
// The viewport inside a text box never says it is focused: the box itself does, and a
// reader should meet one focused object, not two.

#include <QAccessibleWidget>

class QComboBox;

namespace platform {

class CComboBoxAccessible : public QAccessibleWidget {
public:
    explicit CComboBoxAccessible(QComboBox* box);

    QString text(QAccessible::Text kind) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    QStringList actionNames() const override;
    void doAction(const QString& action) override;

    static QAccessibleInterface* Factory(const QString& className, QObject* object);

private:
    QComboBox* Box() const;
};

class CScrollViewportAccessible : public QAccessibleWidget {
public:
    explicit CScrollViewportAccessible(QWidget* viewport);

    QAccessible::State state() const override;

    static QAccessibleInterface* Factory(const QString& className, QObject* object);
};

// Installs both accounts' factories (QAccessible::installFactory), once for the process.
void InstallControlAccessibles();

}  // namespace platform
