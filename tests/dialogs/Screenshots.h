// What the programs that take the README's pictures share: a dark palette for the dialogs,
// and pictures laid out in rows into one PNG.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QString>

#include <algorithm>
#include <vector>

namespace dialogstest {

// Rows of pictures, each row left to right, 16 pixels apart, into the PNG `file`.
inline bool SaveGrid(const std::vector<std::vector<QImage>>& rows, const QString& file) {
    constexpr int kGap = 16;
    // The first pass only measures, because the image needs its final size before anything is
    // painted. The width is that of the widest row, and gaps count only between pictures: two
    // pictures 100 pixels wide make a row of 216.
    int width = 0, height = 0;
    for (const auto& row : rows) {
        int rowWidth = 0, rowHeight = 0;
        for (const QImage& picture : row) {
            rowWidth += (rowWidth ? kGap : 0) + picture.width();
            rowHeight = std::max(rowHeight, picture.height());
        }
        width = std::max(width, rowWidth);
        height += (height ? kGap : 0) + rowHeight;
    }
    QImage grid(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared first; the gaps and the space beside
    // shorter rows stay transparent.
    grid.fill(Qt::transparent);
    QPainter painter(&grid);
    // The second pass has to follow the layout measured above. Here a gap is added after the last
    // picture and row too, but nothing is drawn there, so it needs no room.
    int y = 0;
    for (const auto& row : rows) {
        int x = 0, rowHeight = 0;
        for (const QImage& picture : row) {
            painter.drawImage(x, y, picture);
            x += picture.width() + kGap;
            rowHeight = std::max(rowHeight, picture.height());
        }
        y += rowHeight + kGap;
    }
    // Painting has to be finished before the image is saved.
    painter.end();
    // The format follows the file name's extension. The result is false if writing fails, and also
    // without pictures, as the image is then null.
    return grid.save(file);
}

inline QPalette DarkPalette() {
    QPalette p;
    const QColor window(45, 45, 48), base(30, 30, 32), text(225, 225, 225), dim(120, 120, 120);
    // Both groups get the same colors, so a picture looks the same whether or not the window had
    // the focus when it was taken.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, window);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, window);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::Highlight, QColor(38, 79, 120));
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::ToolTipBase, window);
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::PlaceholderText, dim);
    }
    // Disabled controls differ by their dimmed text.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, dim);
    p.setColor(QPalette::Disabled, QPalette::Window, window);
    // A disabled field takes the window's color instead of the darker base, so it blends into the
    // dialog.
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    p.setColor(QPalette::Disabled, QPalette::Button, window);
    return p;
}

} // namespace dialogstest
