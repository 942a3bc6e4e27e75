// The manual page, lockstep(6), made from the option table and the words --help
// uses, so that the two cannot say different things.
#pragma once

#include <string>

// The page in roff: the title line dated `date` (YYYY-MM-DD), the name, the
// synopsis, the description, every option of the table, the exit status, then
// `sections`: roff of the page's other sections (files, environment) as
// packaging/ keeps them.
std::string ManualPage(const std::string& date, const std::string& sections);

// Plain text as roff: hyphens as \-, backslashes as \e, a line's leading dot or
// quote made harmless, and every option the table knows set in bold.
std::string RoffText(const std::string& text);
