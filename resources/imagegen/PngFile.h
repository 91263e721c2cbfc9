#pragma once
// The generated pictures' PNG files, written in the form the program's PNG
// reader decodes fastest, with the painted pixels unchanged: a fully opaque
// picture as 8-bit RGB, any other as 8-bit RGBA (not premultiplied), no row
// filter, and a fast zlib level.
#include <QByteArray>
#include <QImage>

// The picture's PNG file; empty when libpng fails.
QByteArray pngFile(const QImage &picture);
// Whether every pixel of the picture is fully opaque.
bool isOpaque(const QImage &picture);
