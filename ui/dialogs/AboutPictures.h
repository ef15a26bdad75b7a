#pragma once
// The pictures of the about box and the program's icon, drawn at start-up:
// a GeldKarte with its gold contacts and a euro coin in front of it.

#include <QIcon>
#include <QImage>

namespace zentavo::ui {

// The program picture of the about box, 130 x 142.
QImage programPicture();
// The banner at the top right of the about box, 256 x 32.
QImage bannerPicture();
// The application's window icon, the same card and coin, at the usual icon sizes.
QIcon applicationIcon();

}  // namespace zentavo::ui
