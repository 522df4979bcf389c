#pragma once

#include <stdexcept>

namespace omx
{

// A picture could not be made or written ("Error on creating PNG").
class EInvalidGraphic : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace omx
