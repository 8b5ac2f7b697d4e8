#pragma once

#include <QIcon>
#include <QPixmap>

// The product icon and the logo, rendered from the SVG sources built into
// the program, so no picture file has to be found at run time.
namespace Art {
// The icon of every window and of the tray, at the sizes a desktop asks for.
QIcon productIcon();
// The logo at its 100 x 100 size, sharp on screens of any pixel ratio.
QPixmap productLogo(qreal devicePixelRatio = 1.0);
} // namespace Art
