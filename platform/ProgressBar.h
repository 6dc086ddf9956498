#pragma once
// A progress bar that steps: past its maximum, a step starts again from the minimum.

#include <QProgressBar>

namespace platform {

class CProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit CProgressBar(QWidget* parent = nullptr);

    void SetRange(int lower, int upper) { setRange(lower, upper); }
    void SetStep(int step) { m_step = step; }
    void SetPos(int position) { setValue(position); }
    // Advances by the step; returns the position before the step.
    int StepIt();

private:
    int m_step = 10;
};

}  // namespace platform
