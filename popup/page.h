// The look-up's answer as the pop-up shows it, in Turkish.
#pragma once

#include "lookup/lookup.h"
#include "ui/popup/page.h"

namespace popup {

// The most entries shown: a word with hundreds of entries would take seconds
// to lay out, and a small window beside the pointer is not where to read
// them all.
constexpr int kMostEntries = 20;

Page pageFor(const lookup::Result& result);

} // namespace popup
