// The desktop program's presenters: what the Qt and the Windows front ends build on.
#pragma once

#include "presenters/auto_save.h"           // IWYU pragma: export
#include "presenters/button_look.h"         // IWYU pragma: export
#include "presenters/convert_files.h"       // IWYU pragma: export
#include "presenters/desktop_session.h"     // IWYU pragma: export
#include "presenters/desktop_texts.h"       // IWYU pragma: export
#include "presenters/keyboard.h"            // IWYU pragma: export
#include "presenters/progress_run.h"        // IWYU pragma: export
#include "presenters/start_presenter.h"     // IWYU pragma: export
#include "presenters/transfer_presenter.h"  // IWYU pragma: export
#include "presenters/window_layout.h"       // IWYU pragma: export
