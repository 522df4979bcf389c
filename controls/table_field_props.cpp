#include "controls/table_field_props.h"

namespace omx::controls
{

void TFieldPropsRec::setValidChars(std::string_view text)
{
    validChars.reset();
    validCharsAll = text.empty();
    for (const char c : text)
        validChars.set(static_cast<unsigned char>(c));
}

} // namespace omx::controls
