#pragma once

// What the Windows host keeps in its version resource: the data folder is named after these.
#define KELM_COMPANY_NAME "kelm"
#define KELM_PRODUCT_NAME "kelm_pro"
