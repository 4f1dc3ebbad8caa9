#include "placeholders.h"

namespace case_tables {

std::string substitute(std::string text, const Placeholders &values)
{
    for (const auto &[placeholder, value] : values)
        for (auto at = text.find(placeholder); at != std::string::npos;
             at = text.find(placeholder, at + value.size()))
            text.replace(at, placeholder.size(), value);
    return text;
}

std::vector<std::string> substitute(std::vector<std::string> texts, const Placeholders &values)
{
    for (auto &text : texts)
        text = substitute(std::move(text), values);
    return texts;
}

} // namespace case_tables
