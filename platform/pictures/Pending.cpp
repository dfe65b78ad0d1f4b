#include "platform/pictures/PictureFormat.h"

namespace platform::pictures {
QImage ReadMetafile(const PictureInput&) { Fail("not supported yet"); }
}
