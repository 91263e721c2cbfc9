#pragma once
// The style Qt's own widgets are drawn in (the share sheet's and the
// text-message composer's buttons, text fields and scroll bars, the text
// fields of the screens, the file chooser): Qt's Fusion, painted by the
// painting thread alone.
//
// Fusion draws a button's face, a text field's frame, a scroll bar and the
// like with smooth rounded outlines, translucent lines and gradients, which
// Qt's raster painter blends in bands on its global thread pool, waiting for
// them, once one fill hands it 96 spans or more: on a busy machine a paint
// of a sheet stalled there. This style runs each of Fusion's drawings once
// for each band of a few device rows, clipped to it (paintInBands), which
// gives the pixels Fusion paints: bands of rows holding a dozen spans each
// for a smooth outline, two for the rectangles and lines Fusion does not
// smooth (a frame, a list's item, a scroll bar), and none for a control
// that draws nothing but its parts, each of which comes back through this
// style (a push button, a tool button, a header, a list's item, the
// labels). A button's face, which Fusion draws into a picture of its own at
// the application's scale first, it draws itself with Fusion's shapes and
// colours, at the device's pixels and in bands too.
#include <QHash>
#include <QIcon>
#include <QProxyStyle>

namespace tide {

class WidgetStyle : public QProxyStyle
{
    Q_OBJECT
public:
    WidgetStyle();

    // Makes it the application's style. Call once after the application
    // object exists.
    static void install();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;

    // Qt's own icons (a folder's, a file's, the file chooser's tool
    // buttons'), which Qt reads and decodes from its pictures at each ask:
    // read once a run, the first time they are asked for on the style's
    // thread without an option, and kept (for each direction of the text).
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;

private:
    void drawButtonFace(const QStyleOption *option, QPainter *painter) const;

    mutable QHash<std::pair<int, bool>, QIcon> m_icons;
};

} // namespace tide
