#include "saver/SMPictureListInstance.h"

#include "piclib/SMLPicList.h"

TSMPictureList& GetPictureList()
{
    static TSMPictureList list;
    return list;
}
