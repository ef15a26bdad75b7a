/*
 * Fills and draws the two-column line lists of the card data and system pages. showLines stores
 * each line's label and value in private item roles. TwoColumnDelegate reads them back to paint
 * the label and the value at fixed offsets in rowFont. makeLineListBox builds a list that uses
 * such a delegate.
 */
#include "ui/pages/CardDataPage.h"

#include "ui/base/Convert.h"
#include "ui/base/ListLook.h"

#include <QPainter>

namespace zentavo::ui {

namespace {

// The item data roles of a line's two parts.
constexpr int kLabelRole = Qt::UserRole + 1;
// Both roles lie above Qt::UserRole, so a line's two parts stay apart from Qt's own roles such as
// the display text.
constexpr int kValueRole = Qt::UserRole + 2;

}  // namespace

void showLines(QListWidget& list, const QList<PageLine>& lines)
{
    // Clearing first drops the previous card's rows. The new items are appended by giving the list
    // as their parent.
    list.clear();
    for (const PageLine& line : lines) {
        auto* item = new QListWidgetItem(line.text(), &list);
        item->setData(kLabelRole, line.label);
        item->setData(kValueRole, line.value);
    }
}

QFont rowFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(10);
    return f;
}

TwoColumnDelegate::TwoColumnDelegate(int rowHeight, int valueColumn, QObject* parent)
    : QStyledItemDelegate(parent)
    , rowHeight_(rowHeight)
    , valueColumn_(valueColumn)
{ }

void TwoColumnDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QPalette& pal = option.palette;
    const bool selected = option.state & QStyle::State_Selected;
    p->save();
    p->fillRect(option.rect, selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
    p->setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
    p->setFont(rowFont());
    const QString label = index.data(kLabelRole).toString();
    // An item stored without a value role falls back to its whole display text as the value.
    const QString value =
        index.data(kValueRole).isValid() ? index.data(kValueRole).toString() : index.data().toString();
    const QFontMetrics fm(rowFont());
    // The text sits 2 px below the row's top, measured with the same font the painter uses.
    const int baseline = option.rect.top() + 2 + fm.ascent();
    p->drawText(option.rect.left() + 25, baseline, label);
    p->drawText(option.rect.left() + 25 + valueColumn_, baseline, value);
    if (option.state & QStyle::State_HasFocus)
        drawFocusFrame(*p, option.rect, pal, pal.color(selected ? QPalette::Highlight : QPalette::Base));
    p->restore();
}

QSize TwoColumnDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width(), rowHeight_);
}

QListWidget* makeLineListBox(const QString& objectName, QAbstractItemDelegate* delegate, QWidget* parent)
{
    auto* box = new QListWidget(parent);
    box->setObjectName(objectName);
    box->setFrameShape(QFrame::NoFrame);
    box->setSelectionMode(QAbstractItemView::ExtendedSelection);
    box->setItemDelegate(delegate);
    box->setUniformItemSizes(true);
    return box;
}

}  // namespace zentavo::ui
