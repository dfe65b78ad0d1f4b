#include "stub/OstrelPreview.h"
#include "saver/Saverlib.h"

namespace ostrel {

void RunPreview(WId parentWindow, int bitmapResource)
{
    ::RunPreview(parentWindow, bitmapResource, true);
}

} // namespace ostrel
