#include "platform/pictures/PictureFormat.h"

namespace platform::pictures {
QImage ReadPaintShopPro(const PictureInput&) { Fail("not supported yet"); }
QImage ReadMetafile(const PictureInput&) { Fail("not supported yet"); }
}
