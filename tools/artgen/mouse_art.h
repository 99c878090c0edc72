// The mouse of each model family seen from above, drawn at the button positions of the
// family layout table.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "pages/family_layout.h"

namespace vexmo::artgen {

// Outline of the family's mouse in button-page picture coordinates.
QPainterPath MouseOutline(const pages::FamilyLayout& family);
// Draws the mouse in button-page picture coordinates (the painter's transform places it).
void DrawMouse(QPainter& p, const pages::FamilyLayout& family);

// Button page picture (kButtonPictureWidth x kButtonPictureHeight).
QImage ButtonPagePicture(const pages::FamilyLayout& family);
// DPI page picture: the mouse on its side, nose to the right.
QImage DpiPagePicture(const pages::FamilyLayout& family);
// Device list picture: a small mouse on a lit stand.
QImage PanelPicture(const pages::FamilyLayout& family);

}  // namespace vexmo::artgen
