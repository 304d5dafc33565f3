// Vector icons drawn in a colour of the application's palette.
#pragma once

#include "runtime/ui/UiApi.h"

#include <QIcon>
#include <QPalette>
#include <QString>

// The SVG is used as a shape: every painted pixel takes the palette colour `role` (the
// disabled group's for a disabled icon), read each time the icon is drawn, so the icon follows
// a dark palette. It is rendered at the device pixels it is drawn with, so it is sharp at
// every scale. A resource that cannot be read gives an icon that draws nothing.
class VEMO_RUNTIME_UI_API TBRXPaletteIcon {
public:
    static QIcon FromSvg(const QString& resource, QPalette::ColorRole role = QPalette::ButtonText);
};
