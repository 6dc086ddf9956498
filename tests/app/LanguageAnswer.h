#pragma once
// Stands in for the user at the language dialog that the main window opens modally: once
// it is open, records what it shows, checks a choice and ends it with a button.

#include "ocr/LanguageDlg.h"
#include "res/ResourceIds.h"

#include <QApplication>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

class LanguageAnswer {
public:
    struct Seen {
        bool opened = false;
        int checked = -1;  // index of the radio button checked when it opened
        QWidget* owner = nullptr;
    };

    // Answers the next language dialog: clicks the radio button `choice` (0: keeps the
    // choice it opens with), runs `beforeEnd` if given, then clicks the button `end`
    // (platform::IDC_OK or IDC_CANCEL).
    void answerNext(int choice, int end, std::function<void()> beforeEnd = {})
    {
        m_seen = Seen{};
        if (m_timer) {
            m_timer->stop();
            m_timer->deleteLater();
        }
        auto* timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, choice, end, beforeEnd] {
            auto* dialog = qobject_cast<CLanguageDlg*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            timer->stop();
            timer->deleteLater();
            m_seen.opened = true;
            m_seen.owner = dialog->parentWidget();
            const int ids[] = {res::IDC_SIMPLIFIED_CHINESE, res::IDC_TRADITIONAL_CHINESE, res::IDC_ENGLISH};
            for (int i = 0; i < 3; ++i) {
                if (dialog->control<QRadioButton>(ids[i])->isChecked())
                    m_seen.checked = i;
            }
            if (choice)
                QTest::mouseClick(dialog->control(choice), Qt::LeftButton);
            if (beforeEnd)
                beforeEnd();
            QTest::mouseClick(dialog->control(end), Qt::LeftButton);
        });
        m_timer = timer;
        timer->start();
    }

    // Stops waiting for a dialog that never opened.
    ~LanguageAnswer()
    {
        if (m_timer) {
            m_timer->stop();
            m_timer->deleteLater();
        }
    }

    const Seen& seen() const { return m_seen; }

private:
    Seen m_seen;
    QPointer<QTimer> m_timer;
};
