// Components on the clipboard travel as their text form, as a module stores them: cut out of the
// module's text form by name, and put into another module's text form with the names that clash
// made unique.
#pragma once

#include <functional>
#include <vector>

#include "platform/rtl/SysUtils.h"

// The stored form of the components named (each with all it holds), in the order named, one after
// the other at the outer level, lines ended by LF. Names not in the text are passed over.
String CopyComponentText(const String& ModuleText, const std::vector<String>& Names);

struct TPasted {
  String Text;                // the module's text form with the components added
  std::vector<String> Names;  // the outer components' names as pasted
};
// Adds the components of Clip to ModuleText: inside the component named Into (empty: the root),
// after what it holds. A name Taken (or given earlier in the paste) becomes the first free one of
// its kind (the name without its trailing digits, then 1, 2, ...), the references inside the
// paste following it; an outer control renamed so (a copy beside its original) moves by Offset.
// EDesignError when Clip holds no components or is not a well-formed text form.
TPasted PasteComponentText(const String& ModuleText, const String& Clip, const String& Into,
                           const std::function<bool(const String& Name)>& Taken, int32_t Offset);

// The outer components' classes a clipboard text holds (empty: not a text form of components).
std::vector<String> ClipClasses(const String& Clip);
