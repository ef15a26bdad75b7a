#include "ui/base/ListLook.h"

#include "ui/base/Colours.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <cmath>

namespace zentavo::ui {

namespace {

// The contrast WCAG 2 asks of a control's outline against what is next to it.
constexpr double kOutlineContrast = 3.0;
constexpr int kFocusFrameWidth = 2;
// Between a report list cell's edge, its icon and its text.
constexpr int kMargin = 2;

QColor focusFrameColour(const QPalette& palette, const QColor& ground)
{
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText, QPalette::Text})
        if (contrastRatio(palette.color(role), ground) >= kOutlineContrast)
            return palette.color(role);
    const QColor black(Qt::black), white(Qt::white);
    return contrastRatio(black, ground) > contrastRatio(white, ground) ? black : white;
}

class ListStyle : public QProxyStyle {
public:
    // The base style is a style of the application style's kind, owned here:
    // the application's own may be replaced while the list lives.
    ListStyle()
        : QProxyStyle(QStyleFactory::create(QApplication::style()->name()))
    { }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element != PE_FrameFocusRect) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // Shown whenever the list has the focus, not only after a key was pressed.
        QColor ground = option->palette.color(option->state & State_Selected ? QPalette::Highlight : QPalette::Base);
        if (const auto* focus = qstyleoption_cast<const QStyleOptionFocusRect*>(option))
            if (focus->backgroundColor.isValid())
                ground = focus->backgroundColor;
        drawFocusFrame(*painter, option->rect, option->palette, ground);
    }
};

// Where a cell's icon and text go. The text keeps the margin on the side it
// is aligned to and a pixel on the other, where the next cell's margin
// follows.
struct CellLayout {
    QRect icon;  // empty without one
    QRect text;
};

QMargins textMargins(const QStyleOptionViewItem& cell)
{
    return cell.displayAlignment & Qt::AlignRight ? QMargins(1, 0, kMargin, 0) : QMargins(kMargin, 0, 1, 0);
}

int iconWidth(const QStyleOptionViewItem& cell)
{
    return cell.features & QStyleOptionViewItem::HasDecoration ? kMargin + cell.decorationSize.width() : 0;
}

CellLayout layOut(const QStyleOptionViewItem& cell)
{
    CellLayout layout;
    if (iconWidth(cell) > 0)
        layout.icon =
            QRect(QPoint(cell.rect.left() + kMargin, cell.rect.center().y() - cell.decorationSize.height() / 2 + 1),
                  cell.decorationSize);
    layout.text = cell.rect.adjusted(iconWidth(cell), 0, 0, 0) - textMargins(cell);
    return layout;
}

}  // namespace

void drawFocusFrame(QPainter& painter, const QRect& rect, const QPalette& palette, const QColor& ground)
{
    painter.save();
    const int half = kFocusFrameWidth / 2;
    painter.setPen(QPen(focusFrameColour(palette, ground), kFocusFrameWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.adjusted(half, half, -half, -half));
    painter.restore();
}

void useListLook(QAbstractItemView& view)
{
    auto* style = new ListStyle;
    style->setParent(&view);
    view.setStyle(style);
}

void ReportCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QWidget* widget = cell.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, widget);

    const CellLayout layout = layOut(cell);
    const bool selected = cell.state & QStyle::State_Selected;
    if (!layout.icon.isEmpty()) {
        const QIcon::Mode mode = !(cell.state & QStyle::State_Enabled) ? QIcon::Disabled
            : selected                                                 ? QIcon::Selected
                                                                       : QIcon::Normal;
        cell.icon.paint(painter, layout.icon, Qt::AlignCenter, mode);
    }
    const QPalette::ColorGroup group = !(cell.state & QStyle::State_Enabled) ? QPalette::Disabled
        : (cell.state & QStyle::State_Active)                                ? QPalette::Active
                                                                             : QPalette::Inactive;
    painter->save();
    painter->setFont(cell.font);
    painter->setPen(cell.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    const QString text = cell.fontMetrics.elidedText(cell.text, cell.textElideMode, layout.text.width());
    painter->drawText(layout.text, int(cell.displayAlignment), text);
    painter->restore();
}

QSize ReportCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QMargins margins = textMargins(cell);
    // The text's exact width: a fraction of a pixel more than fits is cut.
    const int text = int(std::ceil(QFontMetricsF(cell.font).horizontalAdvance(cell.text)));
    return {iconWidth(cell) + margins.left() + text + margins.right(),
            QStyledItemDelegate::sizeHint(option, index).height()};
}

}  // namespace zentavo::ui
