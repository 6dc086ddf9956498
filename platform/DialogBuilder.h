#pragma once
// Builds a dialog template's controls as widgets and finds them again by their IDs.

#include "DialogTemplate.h"

#include <QHash>
#include <QIcon>

#include <functional>

class QWidget;

namespace platform {

class CDialogBuilder {
public:
    // Makes the widget of a control itself (for example a push button class of the
    // window's own); null leaves it to the builder.
    using ControlFactory = std::function<QWidget*(const ControlTemplate&, QWidget* parent)>;
    // The icon resource a static icon control shows.
    using IconLoader = std::function<QIcon(int resource)>;

    void SetControlFactory(ControlFactory factory) { m_factory = std::move(factory); }
    void SetIconLoader(IconLoader loader) { m_iconLoader = std::move(loader); }

    // Creates the controls of `dialogTemplate` as children of `parent`, in template order
    // (which makes it the tab order), placed in pixels of the template's font.
    void Build(const DialogTemplate& dialogTemplate, QWidget* parent);

    // The control with `id`, or null.
    QWidget* control(int id) const { return m_controls.value(id); }

private:
    QWidget* CreateControl(const ControlTemplate& control, QWidget* parent) const;

    ControlFactory m_factory;
    IconLoader m_iconLoader;
    QHash<int, QWidget*> m_controls;
};

}  // namespace platform
