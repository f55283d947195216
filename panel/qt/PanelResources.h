// The panel's bitmaps and icon, compiled into the program.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace tavopanel {

// Registers the compiled-in images; safe to call more than once.
void InitPanelResources();

// Bitmap by its resource number (the LCD glyphs and symbols, the texture).
QPixmap PanelBitmap(int resource);

// The program icon in all its sizes.
QIcon PanelIcon();

} // namespace tavopanel
