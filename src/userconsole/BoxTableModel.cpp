/*
 * Shows the list of boxes as a flat, read-only table with a star column. SetBoxes compares the new
 * list with the old one row by row and announces only what differs, without a model reset, so that
 * views and filters keep their place. Stars and state icons arrive through their own setters, and
 * data() combines them with the box of the row when a view asks.
 */
#include "userconsole/BoxTableModel.h"

#include <QKeySequence>
#include <QPainter>
#include <QPair>
#include <QPixmap>
#include <QPolygonF>
#include <QtMath>

namespace {

// The columns in which a row would look different, as a range; first > last when it would look the same.
// Fields the table does not show do not count.
QPair<int, int> ChangedColumns(const stBoxData& a, const stBoxData& b) {
    using Col = BoxTableModel::Column;
    // The star follows the serial number.
    const bool changed[Col::ColumnCount] = {a.strSN != b.strSN, a.strName != b.strName,       a.nState != b.nState,
                                            a.strIP != b.strIP, a.strComment != b.strComment, a.strSN != b.strSN};
    // These start values are the "no change" answer, as first is then greater than last. The
    // result is one span: with name (1) and IP (3) changed it is {1, 3}, and the unchanged state
    // between them is included. The entries of `changed` must stand in the order of the Column
    // enum.
    int first = Col::ColumnCount;
    int last = -1;
    for (int column = 0; column < Col::ColumnCount; ++column) {
        if (!changed[column]) continue;
        first = qMin(first, column);
        last = column;
    }
    return {first, last};
}

// A five-pointed star, drawn here at 16 and 32 pixels: gold and filled when starred, a grey outline otherwise.
QIcon StarIcon(bool starred) {
    QIcon icon;
    for (const int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The sizes are fractions of the pixmap, so both drawings have the same shape. At 16
        // pixels the outer radius is 7.36 and the inner about 3.09.
        const qreal outer = size * 0.46;
        const qreal inner = outer * 0.42;
        // A star reaches less far below its centre than above it, so the centre sits slightly
        // under the middle to balance the margins.
        const QPointF centre(size / 2.0, size * 0.53);
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            const qreal radius = i % 2 ? inner : outer;
            // Ten corners, 36 degrees apart, alternate between the outer and inner radius. The
            // first is at -90 degrees, which is straight up because y grows downwards.
            const qreal angle = -M_PI / 2 + i * M_PI / 5;
            star << centre + QPointF(radius * qCos(angle), radius * qSin(angle));
        }
        QPen pen(starred ? QColor(205, 140, 0) : QColor(150, 150, 150), size / 14.0);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(starred ? QBrush(QColor(255, 190, 30)) : QBrush(Qt::NoBrush));
        painter.drawPolygon(star);
        // Painting must end before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

// The two stars are drawn once and reused for each cell. Drawing needs QPixmap, so the application
// object must exist before the model.
BoxTableModel::BoxTableModel(QObject* parent)
    : QAbstractTableModel(parent), m_starOn(StarIcon(true)), m_starOff(StarIcon(false)) {}

void BoxTableModel::SetFavourites(const QSet<QString>& serials) {
    // An equal set is ignored, so views do not repaint for nothing. Otherwise only the star column
    // is announced, and only its icon and tooltip. Serial numbers without a row are kept and count
    // as soon as such a box appears.
    if (serials == m_favourites) return;
    m_favourites = serials;
    if (!m_boxes.isEmpty())
        emit dataChanged(index(0, ColStar), index(m_boxes.size() - 1, ColStar), {Qt::DecorationRole, Qt::ToolTipRole});
}

void BoxTableModel::SetStateIcons(const QIcon& offline, const QIcon& online, const QIcon& occupied,
                                  const QIcon& connected) {
    // The slot is the box's nState, in the same order as StateText: 0 offline, 1 online, 2
    // occupied, 3 connected.
    m_icons[0] = offline;
    m_icons[1] = online;
    m_icons[2] = occupied;
    m_icons[3] = connected;
    if (!m_boxes.isEmpty()) emit dataChanged(index(0, ColState), index(m_boxes.size() - 1, ColState));
}

QString BoxTableModel::StateText(int state) {
    switch (state) {
        case 0:
            return tr("离线");
        case 1:
            return tr("在线");
        case 2:
            return tr("已占用");
        case 3:
            return tr("已联机");
        default:
            return QString();
    }
}

void BoxTableModel::SetBoxes(const QVector<stBoxData>& boxes) {
    const int oldRows = m_boxes.size();
    const int rows = boxes.size();
    // Rows are compared by position, not by serial number. Going from A, B, C to B, C reports rows
    // 0 and 1 as changed and removes row 2, though it was A that left.
    const int common = qMin(oldRows, rows);
    // The changed rows and columns: a refresh where only states changed does not touch the text columns a
    // filter looks at.
    int first = -1;
    int last = -1;
    int firstColumn = ColumnCount;
    int lastColumn = -1;
    for (int row = 0; row < common; ++row) {
        const QPair<int, int> columns = ChangedColumns(m_boxes.at(row), boxes.at(row));
        if (columns.first > columns.second) continue;
        if (first < 0) first = row;
        last = row;
        // The announced area is one rectangle around all the changes: a state (2) changed in row 1
        // and a comment (4) in row 4 give rows 1 to 4, columns 2 to 4.
        firstColumn = qMin(firstColumn, columns.first);
        lastColumn = qMax(lastColumn, columns.second);
    }

    if (rows > oldRows) {
        // Rows are added or removed only at the end: from 3 to 5 boxes inserts rows 3 and 4. The
        // list must be swapped between the begin and end calls, as views expect the old row count
        // before and the new one after.
        beginInsertRows(QModelIndex(), oldRows, rows - 1);
        m_boxes = boxes;
        endInsertRows();
    } else if (rows < oldRows) {
        beginRemoveRows(QModelIndex(), rows, oldRows - 1);
        m_boxes = boxes;
        endRemoveRows();
    } else {
        m_boxes = boxes;  // shares the list: also keeps the fields the table does not show current
    }
    // Sent last, when m_boxes already holds the new values that views will fetch. The rows lie
    // within the common part, so the indexes are valid whether the list grew or shrank.
    if (first >= 0) emit dataChanged(index(first, firstColumn), index(last, lastColumn));
}

int BoxTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells in a flat table have no children.
    return parent.isValid() ? 0 : m_boxes.size();
}

int BoxTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant BoxTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_boxes.size()) return QVariant();
    const stBoxData& box = m_boxes.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
                case ColSN:
                    return box.strSN;
                case ColName:
                    return box.strName;
                case ColState:
                    return StateText(box.nState);
                case ColIP:
                    return box.strIP;
                case ColComment:
                    return box.strComment;
                default:
                    return QVariant();
            }
        case Qt::TextAlignmentRole:
            return index.column() == ColComment ? kLeft : kCenter;
        case Qt::DecorationRole:
            // The range check guards m_icons, which is indexed by the state as received. A state
            // outside 0 to 3 gets no icon, and StateText gives it an empty text.
            if (index.column() == ColState && box.nState >= 0 && box.nState < 4) return m_icons[box.nState];
            if (index.column() == ColStar) return m_favourites.contains(box.strSN) ? m_starOn : m_starOff;
            return QVariant();
        case Qt::ToolTipRole:
            if (index.column() != ColStar) return QVariant();
            // The tooltip names what a click would do, not the present state, so a starred box
            // offers to remove the star.
            return (m_favourites.contains(box.strSN) ? tr("取消收藏（单击或按 %1）") : tr("收藏（单击或按 %1）"))
                .arg(QKeySequence(kStarKey).toString(QKeySequence::NativeText));
        default:
            return QVariant();
    }
}

QVariant BoxTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The star column has an icon and a tooltip for its heading in place of a text.
    if (orientation == Qt::Horizontal && section == ColStar) {
        if (role == Qt::DecorationRole) return m_starOff;
        if (role == Qt::ToolTipRole) return tr("收藏");
        if (role == Qt::DisplayRole) return QString();
    }
    // Row headings and the other roles are left to Qt, whose default numbers rows from 1.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
        case ColSN:
            return tr("序列号");
        case ColName:
            return tr("设备名");
        case ColState:
            return tr("状态");
        case ColIP:
            return QStringLiteral("VPN IP");
        case ColComment:
            return tr("备注信息");
        default:
            return QVariant();
    }
}

Qt::ItemFlags BoxTableModel::flags(const QModelIndex& index) const {
    // No editable flag: cells can be selected but not typed into.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
