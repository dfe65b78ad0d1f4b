#include "saver/SMPictureListInstance.h"

#include "piclib/SMLPicList.h"
#include "piclib/SMReg.h"

TSMPictureList& GetPictureList()
{
    static TSMPictureList list;
    return list;
}

TSMRegistry* GetRegistry()
{
    static TSMRegistry registry;
    return &registry;
}
