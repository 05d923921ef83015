// The Qt front end's own controls, for its windows and their tests.
#pragma once

#include "qt/check_list.h"     // IWYU pragma: export
#include "qt/custom_button.h"  // IWYU pragma: export
#include "qt/drop_edit.h"      // IWYU pragma: export
#include "qt/layout_rect.h"    // IWYU pragma: export
