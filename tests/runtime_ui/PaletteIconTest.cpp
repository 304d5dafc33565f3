// Vector icons take the palette's colour and are drawn at the device pixels they are shown
// with.
#include "runtime/ui/PaletteIcon.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The colours of the fully opaque pixels of `pixmap`.
QSet<QRgb> OpaqueColours(const QPixmap& pixmap) {
    // This format stores colours not multiplied by alpha, so a pixel compares directly with a
    // palette colour. Half-transparent edge pixels are left out by the alpha test below.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                colours.insert(image.pixel(x, y));
    return colours;
}

} // namespace

TEST(PaletteIcon, FollowsThePaletteAtEveryScale) {
    QTemporaryDir dir;
    const QString path = dir.filePath("square.svg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)"
               R"(<rect x="4" y="4" width="8" height="8" fill="#ff0000"/></svg>)");
    // Closing writes the buffered text out before the icon reads the file.
    file.close();
    // Made once, before the palette changes: the same icon must follow each new colour. The red
    // fill of the file must not appear in any result.
    const QIcon icon = TBRXPaletteIcon::FromSvg(path, QPalette::WindowText);
    // The application palette is shared by all tests in the process, so it is put back at the end.
    const QPalette saved = QApplication::palette();
    for (const QColor text : {QColor(Qt::black), QColor(230, 230, 230)}) {
        QPalette palette = saved;
        palette.setColor(QPalette::Active, QPalette::WindowText, text);
        palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
        QApplication::setPalette(palette);
        for (const qreal scale : {1.0, 1.5, 2.0}) {
            SCOPED_TRACE(scale);
            const QPixmap shown = icon.pixmap(QSize(16, 16), scale);
            // At 1.5 the 16 points become 24 pixels.
            EXPECT_EQ(shown.size(), QSize(16, 16) * scale); // device pixels, not scaled up
            EXPECT_EQ(OpaqueColours(shown), QSet<QRgb>{text.rgb()});
        }
        EXPECT_EQ(OpaqueColours(icon.pixmap(QSize(16, 16), 1.0, QIcon::Disabled)),
                  QSet<QRgb>{qRgb(128, 128, 128)});
    }
    QApplication::setPalette(saved);
    // A missing file gives an icon that draws nothing opaque.
    EXPECT_TRUE(
        OpaqueColours(TBRXPaletteIcon::FromSvg(dir.filePath("none.svg")).pixmap(16)).isEmpty());
}
