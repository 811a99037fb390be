/*
 * Describes records for logs and errors. TypeName asks for the dynamic type, so a call through the
 * base class names the derived one, and ToString builds on it.
 */
#include "records/RecordItem.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace quokka::records {

std::string RecordItem::TypeName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    // Falls back to the raw type name if demangling fails.
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    if (auto colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
    return name;
}

std::string RecordItem::ToString() const {
    return TypeName() + ": position=" + std::to_string(position);
}

} // namespace quokka::records
