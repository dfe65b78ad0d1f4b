#include "morsk/xmlparser.h"

#include <cstring>

namespace morsk {

// Reads a file in blocks and drops the CR of every CR LF pair, also when the pair is split
// between two blocks.
class xml_ifstream_base::textbuf : public std::streambuf {
public:
    bool open(const char* fileName) { return file_.open(fileName, std::ios::in | std::ios::binary) != nullptr; }
    bool is_open() const { return file_.is_open(); }
    bool close() { return file_.close() != nullptr; }

protected:
    int_type underflow() override
    {
        while (gptr() == egptr()) {
            if (!fill())
                return traits_type::eof();
        }
        return traits_type::to_int_type(*gptr());
    }

private:
    static constexpr std::size_t size = 64 * 1024;

    // Reads the next block into the get area; false at the end of the file.
    bool fill()
    {
        std::size_t held = 0;
        if (carriedCR_) {
            buffer_[0] = '\r';
            held = 1;
        }
        const std::streamsize got = file_.is_open() ? file_.sgetn(buffer_ + held, size - held) : 0;
        const std::size_t total = held + static_cast<std::size_t>(got > 0 ? got : 0);
        const bool atEnd = got <= 0;
        carriedCR_ = false;
        if (total == 0)
            return false;
        std::size_t out = 0;
        for (std::size_t i = 0; i < total; ++i) {
            const char c = buffer_[i];
            if (c == '\r') {
                if (i + 1 == total && !atEnd) {
                    carriedCR_ = true; // the LF may open the next block
                    break;
                }
                if (i + 1 < total && buffer_[i + 1] == '\n')
                    continue;
            }
            buffer_[out++] = c;
        }
        setg(buffer_, buffer_, buffer_ + out);
        return true;
    }

    std::filebuf file_;
    char buffer_[size];
    bool carriedCR_ = false;
};

xml_ifstream_base::xml_ifstream_base() : buffer_(std::make_unique<textbuf>()) {}

xml_ifstream_base::~xml_ifstream_base() = default;

xml_ifstream::xml_ifstream() : xml_ifstream_base(), std::istream(buffer_.get()) {}

xml_ifstream::xml_ifstream(const char* fileName) : xml_ifstream()
{
    open(fileName);
}

xml_ifstream::~xml_ifstream() = default;

void xml_ifstream::open(const char* fileName)
{
    if (buffer_->open(fileName))
        clear();
    else
        setstate(std::ios::failbit);
}

bool xml_ifstream::is_open() const
{
    return buffer_->is_open();
}

void xml_ifstream::close()
{
    if (!buffer_->close())
        setstate(std::ios::failbit);
}

} // namespace morsk
