/*
 * Steps a textless bar, wrapping by the remainder.
 */
#include "ProgressBar.h"

namespace platform {

CProgressBar::CProgressBar(QWidget* parent) : QProgressBar(parent)
{
    setTextVisible(false);
    setRange(0, 100);
    setValue(0);
}

int CProgressBar::StepIt()
{
    const int previous = value();
    int next = previous + m_step;
    // From 0 to 100 by 10, position 100 gives 110, which wraps to 10, not 0.
    if (next > maximum())
        next = (next - minimum()) % qMax(1, maximum() - minimum()) + minimum();
    setValue(next);
    return previous;
}

}  // namespace platform
