#pragma once

#include <QByteArray>
#include <QList>

// A few members of a JSON object too large to decode whole: the file is read
// in pieces and only followed (strings, nesting), so memory stays with the
// members kept. The result is an object of those members of the top-level
// object, in file order ("{}" when there are none or the file holds no
// object), of at most `maxBytes` bytes. A member is kept whole or not at all:
// one that would pass that size, or that the end of the file cuts off, is
// left out; the members before it still count.
namespace TopLevelMembers {

QByteArray pick(int fd, const QList<QByteArray> &names, qint64 maxBytes);

}  // namespace TopLevelMembers
