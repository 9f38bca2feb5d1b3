// The look-up's answer as the pop-up shows it, in Turkish.
#pragma once

#include "lookup/lookup.h"
#include "ui/popup/page.h"

namespace popup {

Page pageFor(const lookup::Result& result);

} // namespace popup
