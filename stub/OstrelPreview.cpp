#include "stub/OstrelPreview.h"
#include "saverbase/Saverlib.h"

namespace ostrel {

void RunPreview(WId parentWindow, int bitmapResource)
{
    ::RunPreview(parentWindow, bitmapResource, true);
}

} // namespace ostrel
