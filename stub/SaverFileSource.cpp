#include "stub/SaverFileSource.h"

#include "stub/Loader.h"

TSaverFileSource::TSaverFileSource(const TLoader& loader, std::uint32_t seed)
    : loader_(loader), pool_(static_cast<std::uint32_t>(loader.Count()), seed)
{
}

bool TSaverFileSource::NextGroup()
{
    hasGroup_ = loader_.Count() > 0;
    return hasGroup_;
}

unsigned TSaverFileSource::PictureCount() const
{
    return static_cast<unsigned>(loader_.Count());
}

QImage TSaverFileSource::LoadPicture(unsigned index, const pictures::PictureTarget& target,
                                     const pictures::PicturePart& part, const pictures::LoadStopFlag* stop)
{
    return loader_.LoadPictureImage(static_cast<int>(index), target, part, stop);
}

std::string TSaverFileSource::Description(unsigned index) const
{
    return loader_.GetName(static_cast<int>(index)).toStdString();
}
