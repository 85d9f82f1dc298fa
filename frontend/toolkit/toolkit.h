#pragma once
// Everything the front end's procedures call for the screen, the keyboard, the
// speaker, menus, fields, the browser, tables and files.
#include "frontend/toolkit/browser.h"
#include "frontend/toolkit/colour.h"
#include "frontend/toolkit/field_editor.h"
#include "frontend/toolkit/files.h"
#include "frontend/toolkit/index_file.h"
#include "frontend/toolkit/keys.h"
#include "frontend/toolkit/listing.h"
#include "frontend/toolkit/menu.h"
#include "frontend/toolkit/screen.h"
#include "frontend/toolkit/table.h"
