// Registers the components of progress (the timed reward, its window, the report)
// so that templates can name them.
#pragma once

void RegisterProgressComponents();
