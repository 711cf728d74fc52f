import Kelm.Core
import Kelm.Update

// The home screen's banner slot: the update feature's banner, which opens the update tab.
UpdateBanner {
    onOpenUpdateTab: Navigation.push(Routes.settings(SettingsTab.Update))
}
