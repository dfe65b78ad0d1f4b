#include "platform/pictures/PictureFormat.h"

namespace platform::pictures {
QImage ReadTarga(const PictureInput&) { Fail("not supported yet"); }
QImage ReadPcx(const PictureInput&) { Fail("not supported yet"); }
QImage ReadSgi(const PictureInput&) { Fail("not supported yet"); }
QImage ReadPhotoshop(const PictureInput&) { Fail("not supported yet"); }
QImage ReadAutodesk(const PictureInput&) { Fail("not supported yet"); }
QImage ReadPhotoCd(const PictureInput&) { Fail("not supported yet"); }
QImage ReadHalo(const PictureInput&) { Fail("not supported yet"); }
QImage ReadRla(const PictureInput&) { Fail("not supported yet"); }
QImage ReadPaintShopPro(const PictureInput&) { Fail("not supported yet"); }
QImage ReadMetafile(const PictureInput&) { Fail("not supported yet"); }
}
