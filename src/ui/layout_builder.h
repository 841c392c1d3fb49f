#pragma once

#include <QList>
#include <QMargins>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// Small builders for the layouts screens put together by hand: columns, rows,
// wrapping rows and the scrolling page. Nothing has margins or spacing unless
// asked for. Each builder takes ownership of the children it is given and returns
// a widget without a parent. UI thread only.
namespace quill::ui {

struct BoxOptions {
    int spacing = 0;
    QMargins margins = {};
    // A stretch after the last child, so the children keep to the start.
    bool stretchAtEnd = false;
};

// `children` top to bottom. A child marked with fill() takes the remaining height.
QWidget* column(const QList<QWidget*>& children, BoxOptions options = {});
// `children` left to right. A child marked with fill() takes the remaining width.
QWidget* row(const QList<QWidget*>& children, BoxOptions options = {});
// `children` left to right, wrapping, `spacing` apart both ways.
QWidget* flow(const QList<QWidget*>& children, int spacing);
// Marks `widget` to take the remaining space of the column or row it is put in.
QWidget* fill(QWidget* widget);

// A frameless vertical scroll view over `content` (which follows its width), with no
// horizontal bar and nothing painted behind the content.
QScrollArea* scrollPage(QWidget* content);

// The spacing a layout has when it is given none: the style's, between items that
// show something.
inline constexpr int kStyleSpacing = -1;

// A column or row layout on `owner` with no margins and `spacing` between items.
QVBoxLayout* columnLayout(QWidget* owner, int spacing = 0);
QHBoxLayout* rowLayout(QWidget* owner, int spacing = 0);

}  // namespace quill::ui
