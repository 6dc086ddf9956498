// The second floor of the start-up benchmark: the empty window of EmptyWindow.cpp that also
// draws the captions of the main window's template, in the main window's font, where the
// template puts them. Chinese glyphs need the desktop's font configuration, Qt's font list
// and the glyphs themselves, which every window with Chinese text pays at its first paint.
// Its title is its own, so the benchmark never takes another window for it.

#include "platform/DialogFont.h"
#include "platform/DialogTemplate.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include "FloorWindow.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace {

class CCaptionWindow : public QWidget {
public:
    explicit CCaptionWindow(const platform::DialogTemplate& dialog) : m_template(dialog)
    {
        setFont(platform::DialogFontOf(dialog.font));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        for (const platform::ControlTemplate& control : m_template.controls) {
            if (!control.caption.isEmpty())
                painter.drawText(platform::DialogUnitsToPixels(control.position, m_template.font),
                                 Qt::AlignCenter, control.caption);
        }
    }

private:
    const platform::DialogTemplate& m_template;
};

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    const platform::DialogTemplate* dialog = res::LoadDialogTemplate(res::IDD_SCANNER_DIALOG);
    if (!dialog)
        return 1;
    CCaptionWindow window(*dialog);
    ShowAsFloor(window, QStringLiteral("启动测量：字幕窗口"));
    return application.exec();
}
