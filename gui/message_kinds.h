#pragma once

// The icons, button sets and answers of a message box, without the box: the
// plug-in's Qt-free core names them when it asks the user-interface module to
// show one (gui/message_box.h).

namespace omx::gui
{

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageResult { Ok, Cancel, Yes, No };

} // namespace omx::gui
