// Every picture of the skin, by resource id.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <vector>

namespace vexmo::artgen {

struct Artwork {
  int id;
  QString what;  // a few words for the contact sheet
  QImage image;
};

// Every skin picture in id order.
std::vector<Artwork> BuildCatalog();

// The application icon at `size` x `size` pixels, and the same design as SVG text.
QImage AppIcon(int size);
QByteArray AppIconSvg();

// One sheet showing every picture with its id.
QImage ContactSheet(const std::vector<Artwork>& art);

// --- the families of pictures (one file each) ---
void AddWindowArt(std::vector<Artwork>& out);   // title picture, close, tabs, backgrounds
void AddControlArt(std::vector<Artwork>& out);  // profile, DPI, slider, spin, check, panels
void AddButtonArt(std::vector<Artwork>& out);   // mouse pictures, overlays, button icons
void AddToolArt(std::vector<Artwork>& out);     // palette, editor tools, macro icons, cursors

}  // namespace vexmo::artgen
