/*
 * Joins a box's header and lines: 10 lines appear whole, while 12 give the first 10 and a count of
 * 2.
 */
#include "BoxList.h"

namespace {

const QString kMoreText = QStringLiteral("……以及另外 %1 张图片");

}  // namespace

QString BoxList(const QString& header, const QStringList& lines)
{
    if (lines.size() <= kMostBoxLines)
        return header + u'\n' + lines.join(u'\n');
    return header + u'\n' + lines.first(kMostBoxLines).join(u'\n') + u'\n' +
           kMoreText.arg(lines.size() - kMostBoxLines);
}
