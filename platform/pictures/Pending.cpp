#include "platform/pictures/PictureFormat.h"

namespace platform::pictures {
QImage ReadAutodesk(const PictureInput&) { Fail("not supported yet"); }
QImage ReadPhotoCd(const PictureInput&) { Fail("not supported yet"); }
QImage ReadHalo(const PictureInput&) { Fail("not supported yet"); }
QImage ReadRla(const PictureInput&) { Fail("not supported yet"); }
QImage ReadPaintShopPro(const PictureInput&) { Fail("not supported yet"); }
QImage ReadMetafile(const PictureInput&) { Fail("not supported yet"); }
}
