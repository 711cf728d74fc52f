/*
 * Holds the UI texts in five languages and serves them as lookup maps, one per language. The rows
 * and labels are constants in the program; the first call that needs the table turns the rows into
 * Qt strings and maps, and later calls only read the result. A text column of the rows, an entry
 * of the language list and a slot of the map array belong together by position, so the three must
 * keep the same order. The language labels stand apart: they are matched by code and work without
 * the table.
 */
#include "core/text/uitexts.h"

#include <array>
#include <iterator>

namespace kelm {

namespace {

// One row per key, one column per language, so a key can never be missing from a language.
struct UiTextRow {
    // The name callers pass to translate(). It is read as Latin-1 while the texts are read as
    // UTF-8, so keep it to plain ASCII: an accented letter here would turn into two wrong
    // characters and the key would no longer be found.
    const char *key;
    // translate() reads this column for a language code that has no map. That fallback works for a
    // whole language, not for a single key: an empty text in another column is shown empty, not in
    // French.
    const char *fr;
    // The text fields stand in the order of kLanguages, and the rows fill them by position.
    // Swapping this field with the next would still compile, but "en" would then show the Spanish
    // texts.
    const char *en;
    // Each translation needs as many "%s" as its neighbours, with the same meaning in the same
    // order, because arguments are filled in from left to right and a text cannot ask for the
    // second one first. box_open_failed has two in each language, pin_retry_wait has one.
    const char *es;
    // For the placeholders, first means first in the stored string, not leftmost on the screen. An
    // editor may draw this text from right to left, but fillPlaceholders searches from the start
    // of the string.
    const char *ar;
    // As this is the last field, a row that is one string short still compiles: C++ sets the
    // pointer to null, and QString::fromUtf8 makes an empty text of it. The key is then found with
    // an empty value, so translate() shows nothing rather than the key.
    const char *zh;
};

// The order counts: the position, 0 for French to 4 for Chinese, also picks the field in column()
// and the slot in Table::maps. A new language needs its code here with a larger count, a field in
// UiTextRow with a text in each row, a case in column() and a label in kLabels. Keep "fr" in the
// list: when a code has no map, translate() uses the French one without testing it for null.
constexpr std::array<const char *, 5> kLanguages{"fr", "en", "es", "ar", "zh"};

// Strings are paired with the fields by position: key, fr, en, es, ar, zh. Neighbouring literals
// without a comma become one string, which clear_cache_confirm_body uses to spread a text over two
// source lines; a comma lost between two columns would join two languages and shift the rest by
// one. Use each key for one row only, as nothing here checks for a second one. The array takes its
// size from the rows, so adding a row needs no count to change.
constexpr UiTextRow kRows[] = {
    // Navigation, home, search and lists
    {"settings", "Paramètres", "Settings", "Configuración", "الإعدادات", "设置"},
    {"favorites", "Favoris", "Favorites", "Favoritos", "المفضلة", "收藏"},
    {"tv_channels", "CHAÎNES TV", "TV CHANNELS", "CANALES TV", "قنوات التلفاز", "电视频道"},
    {"movies", "FILMS", "MOVIES", "PELÍCULAS", "الأفلام", "电影"},
    {"series", "SÉRIES", "SERIES", "SERIES", "المسلسلات", "剧集"},
    {"all", "Tout afficher", "Show all", "Mostrar todo", "عرض الكل", "显示全部"},
    {"local_media_tab", "Média Local", "Local Media", "Medios locales", "الوسائط المحلية", "本地媒体"},
    {"tools", "OUTILS", "TOOLS", "HERRAMIENTAS", "الأدوات", "工具"},
    {"search_hint", "Rechercher...", "Search...", "Buscar...", "بحث...", "搜索..."},
    {"logout", "Changer de Profil", "Switch Profile", "Cambiar de perfil", "تغيير الملف الشخصي", "切换配置文件"},
    {"multi_view", "Multi-View", "Multi-View", "Multivista", "عرض متعدد", "多画面"},
    {"programmes", "Programmes TV", "TV Schedule", "Programación TV", "برامج التلفاز", "电视节目单"},
    {"group_manager", "Gestion Groupes", "Group Manager", "Gestión de grupos", "إدارة المجموعات", "分组管理"},
    {"speed_test", "Test Vitesse", "Speed Test", "Test de velocidad", "اختبار السرعة", "网速测试"},
    {"configure_now", "CONFIGURER MAINTENANT", "SET UP NOW", "CONFIGURAR AHORA", "الإعداد الآن", "立即配置"},
    {"no_result", "Aucun résultat", "No results", "Sin resultados", "لا توجد نتائج", "无结果"},
    {"quit_app", "Quitter", "Quit", "Salir", "خروج", "退出"},
    {"resume_watching", "Reprendre la lecture", "Continue Watching", "Continuar viendo", "متابعة المشاهدة", "继续观看"},
    {"no_content", "Aucun contenu trouvé.", "No content found.", "No se encontró contenido.",
     "لم يتم العثور على أي محتوى.", "未找到任何内容。"},

    // Common buttons
    {"hide_btn", "Masquer", "Hide", "Ocultar", "إخفاء", "隐藏"},
    {"cancel", "Annuler", "Cancel", "Cancelar", "إلغاء", "取消"},
    {"launch", "LANCER", "LAUNCH", "INICIAR", "تشغيل", "开始"},
    {"save", "SAUVEGARDER", "SAVE", "GUARDAR", "حفظ", "保存"},
    {"save_and_activate", "SAUVEGARDER & ACTIVER", "SAVE & ACTIVATE", "GUARDAR & ACTIVAR", "حفظ وتفعيل", "保存并激活"},
    {"add", "AJOUTER", "ADD", "AÑADIR", "إضافة", "添加"},
    {"clean_btn", "NETTOYER", "CLEAR", "LIMPIAR", "مسح", "清理"},
    {"reset_btn", "Réinitialiser", "Reset", "Restablecer", "إعادة تعيين", "重置"},
    {"try_again", "Réessayer", "Try Again", "Reintentar", "إعادة المحاولة", "重试"},
    {"sos", "SOS (Changer Source)", "SOS (Change Source)", "SOS (Cambiar Fuente)", "SOS (تغيير المصدر)", "SOS (切换源)"},

    // Player, guide and catch-up
    {"replay", "Replay", "Catch-up", "Replay", "إعادة", "回放"},
    {"audio_subs", "Audio & Sous-titres", "Audio & Subtitles", "Audio & Subtítulos", "الصوت والترجمة", "音频与字幕"},
    {"program_tv", "PROGRAMME TV", "TV GUIDE", "GUÍA TV", "دليل البرامج", "电视指南"},
    {"no_program", "Aucun programme", "No program", "Sin programa", "لا يوجد برنامج", "暂无节目"},
    {"epg_guide", "Guide TV (EPG)", "TV Guide (EPG)", "Guía TV (EPG)", "دليل التلفاز (EPG)", "电视指南 (EPG)"},
    {"guide_pick_programme", "Sélectionnez un programme", "Select a programme", "Seleccione un programa",
     "اختر برنامجًا", "请选择节目"},
    {"guide_no_description", "Pas de description", "No description", "Sin descripción", "لا يوجد وصف", "暂无简介"},
    {"guide_hold_for_replay", "Maintenir appuyé pour Replay", "Hold to replay", "Mantener pulsado para Replay",
     "اضغط مطولًا للإعادة", "长按回放"},
    {"guide_no_channel", "Aucune chaîne trouvée", "No channel found", "No se encontró ningún canal",
     "لم يتم العثور على أي قناة", "未找到频道"},
    {"guide_no_info", "Pas d'infos", "No info", "Sin información", "لا توجد معلومات", "暂无信息"},
    {"guide_error", "Erreur EPG:", "Guide error:", "Error de EPG:", "خطأ في الدليل:", "节目指南错误："},
    {"replay_not_started", "Ce programme n'a pas encore commencé.", "This programme has not started yet.",
     "Este programa aún no ha empezado.", "لم يبدأ هذا البرنامج بعد.", "该节目尚未开始。"},
    {"replay_not_in_archive", "Ce programme n'est pas disponible en replay.", "This programme is not available for catch-up.",
     "Este programa no está disponible en replay.", "هذا البرنامج غير متاح للإعادة.", "该节目不提供回放。"},
    {"replay_launch_question", "Lancer le replay de :", "Start the catch-up of:", "Iniciar el replay de:",
     "تشغيل إعادة:", "开始回放："},
    {"replay_launch", "LANCER", "START", "INICIAR", "تشغيل", "开始"},
    {"no_guide", "Pas d'info", "No info", "Sin información", "لا توجد معلومات", "暂无信息"},
    {"record_btn", "Enregistrer", "Record", "Grabar", "تسجيل", "录制"},
    {"record_scheduled", "Enregistrement programmé !", "Recording scheduled!", "¡Grabación programada!",
     "تمت جدولة التسجيل!", "已预约录制！"},
    {"record_started", "Enregistrement démarré", "Recording started", "Grabación iniciada", "بدأ التسجيل", "录制已开始"},
    {"record_stopped", "Enregistrement terminé", "Recording finished", "Grabación finalizada", "انتهى التسجيل",
     "录制已结束"},
    {"format_zoom", "Format : Plein Écran (Zoom)", "Format: Full Screen (Zoom)", "Formato: Pantalla completa (Zoom)",
     "التنسيق: ملء الشاشة (تكبير)", "画面：全屏（缩放）"},
    {"format_stretch", "Format : Étiré", "Format: Stretched", "Formato: Estirado", "التنسيق: مُمدَّد", "画面：拉伸"},
    {"format_original", "Format : Original", "Format: Original", "Formato: Original", "التنسيق: الأصلي", "画面：原始"},
    {"decoder_mode", "Mode Décodeur", "Decoder Mode", "Modo decodificador", "وضع فك الترميز", "解码模式"},
    {"volume", "Volume", "Volume", "Volumen", "مستوى الصوت", "音量"},
    {"loading", "CHARGEMENT...", "LOADING...", "CARGANDO...", "جارٍ التحميل...", "加载中..."},
    {"backup_found", "Backup trouvé", "Backup found", "Fuente de respaldo encontrada", "تم العثور على مصدر احتياطي",
     "已找到备用源"},
    {"no_backup", "Pas de backup disponible", "No backup available", "No hay fuente de respaldo disponible",
     "لا يوجد مصدر احتياطي متاح", "没有可用的备用源"},
    {"error_stream", "Erreur flux", "Stream Error", "Error de flujo", "خطأ في البث", "流媒体错误"},
    {"too_slow", "Trop lent", "Too slow", "Demasiado lento", "بطيء جدًا", "速度太慢"},
    {"stream_unavailable", "Cette chaîne est indisponible pour le moment. Nouvel essai automatique...",
     "This stream is unavailable right now. Trying again automatically...",
     "Esta emisión no está disponible por ahora. Reintentando automáticamente...",
     "هذا البث غير متاح حالياً. جارٍ إعادة المحاولة تلقائياً...", "该频道暂时不可用，正在自动重试..."},
    {"back", "Retour", "Back", "Volver", "رجوع", "返回"},

    // Accounts
    {"choose_account", "CHOISISSEZ VOTRE COMPTE", "CHOOSE YOUR ACCOUNT", "ELIGE TU CUENTA", "اختر حسابك",
     "选择您的账户"},
    {"add_account", "AJOUTER UN COMPTE", "ADD AN ACCOUNT", "AÑADIR UNA CUENTA", "إضافة حساب", "添加账户"},
    {"profile_name", "Nom du profil", "Profile name", "Nombre del perfil", "اسم الملف الشخصي", "配置文件名称"},
    {"server_url", "URL Serveur", "Server URL", "URL del servidor", "رابط الخادم", "服务器地址"},
    {"username", "Utilisateur", "Username", "Usuario", "اسم المستخدم", "用户名"},
    {"password", "Mot de passe", "Password", "Contraseña", "كلمة المرور", "密码"},
    {"multi_mode_label", "Mode Multi : Sélectionnez les profils à fusionner", "Multi Mode: Select the profiles to merge",
     "Modo múltiple: selecciona los perfiles que quieres combinar", "الوضع المتعدد: اختر الملفات الشخصية المراد دمجها",
     "多选模式：选择要合并的配置文件"},
    {"load_multi_profiles", "CHARGER LES PROFILS", "LOAD PROFILES", "CARGAR PERFILES", "تحميل الملفات الشخصية",
     "加载配置文件"},
    {"loading_profiles", "Chargement des profils...", "Loading profiles...", "Cargando perfiles...",
     "جارٍ تحميل الملفات الشخصية...", "正在加载配置文件..."},
    {"wait_cache", "Veuillez patienter (Lecture Cache/Disque)", "Please wait (Reading Cache/Disk)",
     "Espera, por favor (leyendo caché/disco)", "يرجى الانتظار (قراءة الذاكرة المؤقتة/القرص)",
     "请稍候（正在读取缓存/磁盘）"},
    {"api_server_mode", "API SERVEUR", "SERVER API", "API DEL SERVIDOR", "واجهة API للخادم", "服务器 API"},
    {"m3u_list_mode", "LISTE M3U", "M3U LIST", "LISTA M3U", "قائمة M3U", "M3U 列表"},
    {"local_mode", "LOCAL", "LOCAL", "LOCAL", "محلي", "本地"},
    {"m3u_path_label", "URL ou Chemin Fichier", "URL or File Path", "URL o ruta del archivo", "رابط أو مسار ملف",
     "URL 或文件路径"},
    {"epg_url_opt", "URL EPG (Optionnel)", "EPG URL (Optional)", "URL EPG (opcional)", "رابط EPG (اختياري)",
     "EPG 地址（可选）"},
    {"local_folder_label", "Dossier ou Vidéo", "Folder or Video", "Carpeta o vídeo", "مجلد أو فيديو", "文件夹或视频"},
    {"android_local_note", "Note : Sur Android, sélectionnez un fichier. Sur Windows, un dossier.",
     "Note: On Android, select a file. On Windows, a folder.",
     "Nota: en Android, selecciona un archivo. En Windows, una carpeta.",
     "ملاحظة: على أندرويد، اختر ملفًا. على ويندوز، اختر مجلدًا.",
     "注意：在 Android 上请选择文件，在 Windows 上请选择文件夹。"},

    // Film and series details
    {"season", "Saison", "Season", "Temporada", "الموسم", "季"},
    {"genre", "Genre", "Genre", "Género", "النوع", "类型"},
    {"play", "LECTURE", "PLAY", "REPRODUCIR", "تشغيل", "播放"},
    {"add_fav", "FAVORIS", "FAVORITE", "FAVORITO", "إضافة إلى المفضلة", "收藏"},
    {"remove_fav", "RETIRER", "REMOVE", "QUITAR", "إزالة", "取消收藏"},
    {"tmdb_info", "INFOS TMDB", "TMDB INFO", "INFO TMDB", "معلومات TMDB", "TMDB 信息"},
    {"no_desc", "Pas de description disponible.", "No description available.", "No hay descripción disponible.",
     "لا يوجد وصف متاح.", "暂无简介。"},
    {"episodes_list", "LISTE DES ÉPISODES", "EPISODES LIST", "LISTA DE EPISODIOS", "قائمة الحلقات", "剧集列表"},
    {"no_episodes", "Aucun épisode détecté.", "No episodes found.", "No se detectó ningún episodio.",
     "لم يتم العثور على أي حلقة.", "未检测到剧集。"},

    // Settings tabs, general and player settings
    {"settings_tab_general", "Général", "General", "General", "عام", "常规"},
    {"settings_tab_player", "Lecteur", "Player", "Reproductor", "المشغل", "播放器"},
    {"settings_tab_xtream", "Profils Xtream", "Xtream Profiles", "Perfiles Xtream", "ملفات Xtream", "Xtream 配置文件"},
    {"settings_tab_data", "Données", "Data", "Datos", "البيانات", "数据"},
    {"settings_tab_security", "Sécurité", "Security", "Seguridad", "الأمان", "安全"},
    {"settings_tab_controls", "Contrôles", "Controls", "Controles", "عناصر التحكم", "控制"},
    {"language_label", "Langue / Language", "Language", "Idioma / Language", "اللغة / Language", "语言 / Language"},
    {"m3u_rescue_label", "URL M3U (Secours)", "M3U URL (Backup)", "URL M3U (respaldo)", "رابط M3U (احتياطي)",
     "M3U 地址（备用）"},
    {"epg_custom_label", "URL EPG (Guide TV Supplémentaire)", "EPG URL (Additional TV Guide)",
     "URL EPG (guía TV adicional)", "رابط EPG (دليل تلفاز إضافي)", "EPG 地址（附加电视指南）"},
    {"local_media_label", "Média Local", "Local Media", "Medios locales", "الوسائط المحلية", "本地媒体"},
    {"choose_folder_tooltip", "Choisir dossier", "Choose folder", "Elegir carpeta", "اختيار مجلد", "选择文件夹"},
    {"clear_tooltip", "Effacer", "Clear", "Borrar", "مسح", "清除"},
    {"auto_launch", "Lancement auto dernière chaîne", "Auto-launch last channel", "Inicio automático del último canal",
     "تشغيل آخر قناة تلقائيًا", "自动播放上次的频道"},
    {"sidebar_autohide", "Masquer Sidebar automatiquement :", "Auto-hide sidebar:",
     "Ocultar la barra lateral automáticamente:", "إخفاء الشريط الجانبي تلقائيًا:", "自动隐藏侧边栏："},
    {"delay_sos", "Délai avant SOS auto", "Delay before auto SOS", "Retraso antes del SOS automático",
     "المهلة قبل SOS التلقائي", "自动 SOS 前的延迟"},
    {"recording_path_label", "Dossier d'enregistrement", "Recording folder", "Carpeta de grabaciones",
     "مجلد التسجيلات", "录制文件夹"},
    {"video_format_label", "Format vidéo", "Video format", "Formato de vídeo", "صيغة الفيديو", "视频格式"},
    {"interface_section", "Interface", "Interface", "Interfaz", "الواجهة", "界面"},
    {"epg_opacity", "Transparence du Guide TV", "TV Guide transparency", "Transparencia de la guía TV",
     "شفافية دليل التلفاز", "电视指南透明度"},
    {"hide_controls_label", "Masquer les boutons après :", "Hide buttons after:", "Ocultar los botones tras:",
     "إخفاء الأزرار بعد:", "按钮自动隐藏时间："},
    {"compatibility_section", "Compatibilité & Replay", "Compatibility & Catch-up", "Compatibilidad & Replay",
     "التوافق والإعادة", "兼容性与回放"},
    {"replay_format_label", "Format Replay Préféré", "Preferred Catch-up Format", "Formato de Replay preferido",
     "صيغة الإعادة المفضلة", "首选回放格式"},
    {"performance_section", "Performances", "Performance", "Rendimiento", "الأداء", "性能"},
    {"interpolation_label", "Mode Fluidité (Interpolation)", "Smooth Motion (Interpolation)",
     "Modo fluidez (interpolación)", "وضع السلاسة (الاستيفاء)", "流畅模式（插帧）"},
    {"hw_dec_label", "Accélération Matérielle (GPU)", "Hardware Acceleration (GPU)", "Aceleración por hardware (GPU)",
     "التسريع بالعتاد (GPU)", "硬件加速（GPU）"},
    {"buffer_mode_label", "Gestion du Buffer", "Buffer Management", "Gestión del búfer", "إدارة التخزين المؤقت",
     "缓冲管理"},

    // Data settings
    {"data_management_title", "Gestion des Données", "Data Management", "Gestión de datos", "إدارة البيانات",
     "数据管理"},
    {"favs_in_memory", "favoris en mémoire", "favorites saved", "favoritos guardados", "مفضلة محفوظة", "个收藏已保存"},
    {"export_config", "Exporter la configuration", "Export configuration", "Exportar la configuración",
     "تصدير الإعدادات", "导出配置"},
    {"restore_config", "Restaurer une sauvegarde", "Restore a backup", "Restaurar una copia de seguridad",
     "استعادة نسخة احتياطية", "恢复备份"},
    {"clear_favs_btn", "Vider les favoris", "Clear favorites", "Vaciar favoritos", "مسح المفضلة", "清空收藏"},
    {"clear_cache_btn", "Vider tout le cache (Reset Données)", "Clear all cache (Data Reset)",
     "Vaciar toda la caché (restablecer datos)", "مسح كل الذاكرة المؤقتة (إعادة تعيين البيانات)",
     "清空所有缓存（重置数据）"},
    {"clear_cache_confirm_title", "Vider TOUT le cache ?", "Clear ALL Cache?", "¿Vaciar TODA la caché?",
     "مسح كل الذاكرة المؤقتة؟", "清空所有缓存？"},
    {"clear_cache_confirm_body",
     "Cette action va supprimer toutes les données de chaînes et guides TV stockées.\n"
     "Vos profils et favoris seront conservés.",
     "This will delete all stored channel and TV guide data.\n"
     "Your profiles and favorites will be kept.",
     "Esta acción eliminará todos los datos de canales y guías TV almacenados.\n"
     "Tus perfiles y favoritos se conservarán.",
     "سيؤدي هذا الإجراء إلى حذف جميع بيانات القنوات وأدلة التلفاز المخزنة.\n"
     "سيتم الاحتفاظ بملفاتك الشخصية ومفضلتك.",
     "此操作将删除所有已存储的频道和电视指南数据。\n"
     "您的配置文件和收藏将被保留。"},
    {"settings_saved_msg", "Réglages enregistrés !", "Settings saved!", "¡Ajustes guardados!", "تم حفظ الإعدادات!",
     "设置已保存！"},
    {"cache_cleared_msg", "Cache vidé avec succès ! Rechargez vos profils.", "Cache cleared! Reload your profiles.",
     "¡Caché vaciada! Recarga tus perfiles.", "تم مسح الذاكرة المؤقتة! أعد تحميل ملفاتك.",
     "缓存已清空！请重新加载您的配置文件。"},

    // Security and controls settings
    {"activate_parental", "Activer la protection", "Enable protection", "Activar la protección", "تفعيل الحماية",
     "启用保护"},
    {"change_pin", "Changer le code PIN", "Change PIN code", "Cambiar el código PIN", "تغيير رمز PIN", "更改 PIN 码"},
    {"locked_folders", "Dossiers à Verrouiller", "Folders to Lock", "Carpetas que bloquear", "المجلدات المراد قفلها",
     "要锁定的文件夹"},
    {"shortcuts_title", "Configuration Raccourcis", "Shortcut Settings", "Configuración de atajos",
     "إعداد الاختصارات", "快捷键设置"},
    {"press_key_dialog", "Appuyez sur une touche...", "Press a key...", "Pulsa una tecla...", "اضغط على مفتاح...",
     "请按任意键..."},
    {"click_scroll_hint", "Cliquez, Scrollez ou Tapez...", "Click, Scroll or Type...",
     "Haz clic, desplaza o teclea...", "انقر أو مرّر أو اكتب...", "点击、滚动或按键..."},
    // The names of the actions a key can be bound to, as the controls tab lists them.
    {"action_up", "Haut", "Up", "Arriba", "أعلى", "上"},
    {"action_down", "Bas", "Down", "Abajo", "أسفل", "下"},
    {"action_left", "Gauche", "Left", "Izquierda", "يسار", "左"},
    {"action_right", "Droite", "Right", "Derecha", "يمين", "右"},
    {"action_select", "Valider", "Select", "Seleccionar", "تحديد", "确认"},
    {"action_back", "Retour", "Back", "Atrás", "رجوع", "返回"},
    {"action_play_pause", "Lecture / Pause", "Play / Pause", "Reproducir / Pausa", "تشغيل / إيقاف مؤقت", "播放 / 暂停"},
    {"action_info", "Informations", "Information", "Información", "معلومات", "信息"},
    {"action_menu", "Menu", "Menu", "Menú", "القائمة", "菜单"},
    {"action_page_up", "Page précédente", "Page up", "Página anterior", "الصفحة السابقة", "上一页"},
    {"action_page_down", "Page suivante", "Page down", "Página siguiente", "الصفحة التالية", "下一页"},

    // Group organiser
    {"organize_title", "Organiser", "Organize", "Organizar", "تنظيم", "整理"},
    {"export_m3u_filtered", "Exporter M3U Filtré", "Export Filtered M3U", "Exportar M3U filtrado",
     "تصدير M3U مُصفّى", "导出筛选后的 M3U"},
    {"sort_visible", "Mettre les visibles en haut", "Move visible to top", "Poner los visibles arriba",
     "نقل العناصر الظاهرة إلى الأعلى", "将可见项置顶"},
    {"save_and_exit", "Sauvegarder et Quitter", "Save and Exit", "Guardar y salir", "حفظ والخروج", "保存并退出"},
    {"hide_all", "MASQUER TOUT", "HIDE ALL", "OCULTAR TODO", "إخفاء الكل", "全部隐藏"},
    {"show_all", "AFFICHER TOUT", "SHOW ALL", "MOSTRAR TODO", "إظهار الكل", "全部显示"},
    {"hidden_channels_note", "chaînes sont également masquées individuellement.",
     "channels are also hidden individually.", "canales también están ocultos individualmente.",
     "قنوات مخفية أيضًا بشكل فردي.", "个频道也已被单独隐藏。"},

    // Speed test
    {"speed_test_title", "Test de Vitesse", "Speed Test", "Test de velocidad", "اختبار السرعة", "网速测试"},
    {"target_server", "Cible", "Target", "Destino", "الهدف", "目标"},
    {"start_test_btn", "LANCER LE TEST", "START TEST", "INICIAR TEST", "بدء الاختبار", "开始测试"},
    {"testing", "Mesure en cours", "Measuring", "Midiendo", "جارٍ القياس", "正在测速"},
    {"test_finished", "Test Terminé", "Test Complete", "Test terminado", "اكتمل الاختبار", "测试完成"},
    {"error", "Erreur", "Error", "Error", "خطأ", "错误"},
    {"server_error", "Échec connexion serveur IPTV", "IPTV server connection failed",
     "Fallo de conexión con el servidor IPTV", "فشل الاتصال بخادم IPTV", "IPTV 服务器连接失败"},
    {"speed_test_no_target", "Aucune cible de test : pas de contenu ni de serveur de test configuré",
     "No test target: no content and no test server configured",
     "Sin destino de prueba: ni contenido ni servidor de prueba configurado",
     "لا يوجد هدف للاختبار: لا محتوى ولا خادم اختبار مُعَدّ", "无测试目标：没有内容，也未配置测试服务器"},

    // Downloads
    {"downloads_title", "Téléchargements", "Downloads", "Descargas", "التنزيلات", "下载"},
    {"downloads_active", "actif(s)", "active", "activa(s)", "قيد التنزيل", "个进行中"},
    {"downloads_clean", "Nettoyer", "Clean up", "Limpiar", "تنظيف", "清理"},
    {"downloads_empty", "Aucun téléchargement", "No downloads", "Sin descargas", "لا توجد تنزيلات", "暂无下载"},
    {"downloads_hint", "Appuyez longuement sur un film ou une série pour lancer un téléchargement.",
     "Long-press a movie or series to start a download.",
     "Mantén pulsada una película o serie para iniciar una descarga.", "اضغط مطولًا على فيلم أو مسلسل لبدء التنزيل.",
     "长按电影或剧集即可开始下载。"},
    {"dl_section_active", "En cours", "In progress", "En curso", "قيد التنفيذ", "进行中"},
    {"dl_section_done", "Terminés", "Completed", "Completadas", "المكتملة", "已完成"},
    {"dl_section_failed", "Échoués / Annulés", "Failed / Canceled", "Fallidas / Canceladas", "الفاشلة / الملغاة",
     "失败 / 已取消"},
    {"dl_status_queued", "File d'attente", "Queued", "En cola", "في الانتظار", "排队中"},
    {"dl_status_dl", "Téléchargement", "Downloading", "Descargando", "جارٍ التنزيل", "下载中"},
    {"dl_status_done", "Terminé", "Completed", "Completada", "مكتمل", "已完成"},
    {"dl_status_failed", "Échec", "Failed", "Fallida", "فشل", "失败"},
    {"dl_status_cancel", "Annulé", "Canceled", "Cancelada", "ملغى", "已取消"},
    {"dl_btn_play", "Lire", "Play", "Reproducir", "تشغيل", "播放"},
    {"dl_btn_stop", "Annuler", "Cancel", "Cancelar", "إلغاء", "取消"},
    {"dl_btn_delete", "Supprimer", "Delete", "Eliminar", "حذف", "删除"},

    // Zapping
    {"zapping_mode", "Mode Zapping", "Zapping Mode", "Modo Zapping", "وضع تصفح القنوات", "频道浏览模式"},
    {"zap_change_channel", "Changer chaîne", "Change channel", "Cambiar canal", "تغيير القناة", "换台"},
    {"zap_enter_number", "Saisir numéro", "Enter number", "Introducir número", "إدخال الرقم", "输入频道号"},
    {"zap_quit", "Quitter", "Quit", "Salir", "خروج", "退出"},

    // Multi-view sources
    {"mv_add_url", "Ajouter une URL", "Add a URL", "Añadir una URL", "إضافة رابط", "添加 URL"},
    {"mv_name_hint", "Nom (optionnel)", "Name (optional)", "Nombre (opcional)", "الاسم (اختياري)", "名称（可选）"},
    {"mv_url_hint", "URL du flux", "Stream URL", "URL del flujo", "رابط البث", "流地址"},
    {"mv_add_btn", "Ajouter", "Add", "Añadir", "إضافة", "添加"},
    {"mv_source", "Source", "Source", "Fuente", "المصدر", "来源"},
    {"mv_m3u_btn", "M3U", "M3U", "M3U", "M3U", "M3U"},
    {"mv_url_btn", "URL", "URL", "URL", "رابط", "URL"},

    // Update
    {"update_available", "Mise à jour disponible", "Update available", "Actualización disponible", "تحديث متاح",
     "有可用更新"},
    {"update_install_btn", "Mettre à jour", "Update", "Actualizar", "تحديث", "更新"},
    {"update_check_btn", "Vérifier", "Check", "Comprobar", "التحقق", "检查"},
    {"update_up_to_date", "Votre application est à jour.", "Your app is up to date.", "Tu aplicación está actualizada.",
     "تطبيقك محدَّث.", "您的应用已是最新版本。"},
    {"update_not_set_up", "La vérification des mises à jour n'est pas configurée.",
     "Update checks are not set up.", "La comprobación de actualizaciones no está configurada.",
     "التحقق من التحديثات غير مُعدّ.", "未设置更新检查。"},
    {"update_check_error", "Impossible de vérifier les mises à jour.", "Unable to check for updates.",
     "No se pudieron comprobar las actualizaciones.", "تعذّر التحقق من التحديثات.", "无法检查更新。"},
    {"update_download_error", "Erreur lors du téléchargement.", "Error while downloading.", "Error durante la descarga.",
     "حدث خطأ أثناء التنزيل.", "下载时出错。"},
    {"update_downloading", "Téléchargement...", "Downloading...", "Descargando...", "جارٍ التنزيل...", "正在下载..."},
    {"update_launch_btn", "Installer maintenant", "Install now", "Instalar ahora", "التثبيت الآن", "立即安装"},
    {"update_mandatory", "Obligatoire", "Mandatory", "Obligatoria", "إلزامي", "强制更新"},
    {"update_notes_label", "NOUVEAUTÉS", "WHAT'S NEW", "NOVEDADES", "الجديد", "新功能"},
    {"update_install_note", "L'app se fermera pour lancer l'installation.", "The app will close to launch the installer.",
     "La app se cerrará para lanzar el instalador.", "سيتم إغلاق التطبيق لبدء التثبيت.", "应用将关闭以启动安装程序。"},
    {"update_install_unsupported", "L'installation automatique n'est possible que sous Windows.",
     "Automatic installation is only available on Windows.",
     "La instalación automática solo está disponible en Windows.", "التثبيت التلقائي متاح على Windows فقط.",
     "自动安装仅适用于 Windows。"},
    {"update_install_refused", "Installateur refusé : signature ou contenu non valide.",
     "Installer refused: invalid signature or content.", "Instalador rechazado: firma o contenido no válido.",
     "تم رفض المثبّت: توقيع أو محتوى غير صالح.", "安装程序被拒绝：签名或内容无效。"},
    {"update_current_version", "Version installée", "Installed version", "Versión instalada", "الإصدار المثبت",
     "已安装版本"},
    {"settings_tab_update", "Mises à jour", "Updates", "Actualizaciones", "التحديثات", "更新"},

    // Start-up problems and the app's own file chooser
    {"box_open_failed", "Impossible d'ouvrir %s : %s", "Could not open %s: %s", "No se pudo abrir %s: %s",
     "تعذّر فتح %s: %s", "无法打开 %s：%s"},
    {"already_running", "KELM PRO est déjà ouvert mais ne répond pas. Fermez-le, puis relancez l'application.",
     "KELM PRO is already running but does not respond. Close it, then start the app again.",
     "KELM PRO ya está abierto pero no responde. Ciérrelo y vuelva a iniciar la aplicación.",
     "KELM PRO مفتوح بالفعل لكنه لا يستجيب. أغلقه ثم أعد تشغيل التطبيق.",
     "KELM PRO 已在运行但没有响应。请将其关闭，然后重新启动应用。"},
    {"picker_choose_file", "Choisir un fichier", "Choose a file", "Elegir un archivo", "اختيار ملف", "选择文件"},
    {"picker_choose_folder", "Choisir un dossier", "Choose a folder", "Elegir una carpeta", "اختيار مجلد", "选择文件夹"},
    {"picker_open", "Ouvrir", "Open", "Abrir", "فتح", "打开"},
    {"picker_use_folder", "Choisir ce dossier", "Use this folder", "Usar esta carpeta", "استخدام هذا المجلد",
     "使用此文件夹"},
    {"picker_parent", "Dossier parent", "Parent folder", "Carpeta superior", "المجلد الأعلى", "上级文件夹"},
    {"picker_empty", "Dossier vide", "Empty folder", "Carpeta vacía", "مجلد فارغ", "空文件夹"},
    {"picker_unreadable", "Dossier illisible", "Folder cannot be read", "No se puede leer la carpeta",
     "تعذّرت قراءة المجلد", "无法读取文件夹"},
    // Parental lock: the PIN dialog's wait after too many wrong PINs
    {"pin_retry_wait", "Trop d'essais. Réessayez dans %s s.", "Too many attempts. Try again in %s s.",
     "Demasiados intentos. Inténtelo de nuevo en %s s.", "محاولات كثيرة. أعد المحاولة بعد %s ث.",
     "尝试次数过多。请在 %s 秒后重试。"},
    // Settings screen: the save chooser of the backup, and the settings tabs' own texts.
    {"picker_save", "Enregistrer", "Save", "Guardar", "حفظ", "保存"},
    {"picker_file_name", "Nom du fichier", "File name", "Nombre del archivo", "اسم الملف", "文件名"},
    // Settings screen: what a restore did not take, and the question on the backup's folders.
    {"restore_not_taken", "Non repris : %s", "Not restored: %s", "No restaurado: %s", "لم تتم استعادته: %s",
     "未恢复：%s"},
    {"restore_folders_kept", "Dossiers gardés : %s", "Folders kept: %s", "Carpetas conservadas: %s",
     "المجلدات المحتفظ بها: %s", "保留的文件夹：%s"},
    {"restore_keys_ignored", "%s réglages inconnus ignorés", "%s unknown settings ignored",
     "%s ajustes desconocidos ignorados", "تم تجاهل %s من الإعدادات غير المعروفة", "已忽略 %s 项未知设置"},
    {"restore_downloads_dropped", "%s téléchargements hors du dossier retirés",
     "%s downloads outside the folder removed", "%s descargas fuera de la carpeta eliminadas",
     "تمت إزالة %s من التنزيلات خارج المجلد", "已移除 %s 个文件夹外的下载"},
    {"restore_folders_title", "Dossiers de la sauvegarde", "Folders in the backup", "Carpetas de la copia",
     "مجلدات النسخة الاحتياطية", "备份中的文件夹"},
    {"restore_folders_body",
     "Cette sauvegarde désigne d'autres dossiers que ceux de cet appareil. L'application y écrira ou les parcourra.",
     "This backup names other folders than this device's. The app will write to them or scan them.",
     "Esta copia indica otras carpetas que las de este dispositivo. La aplicación escribirá en ellas o las recorrerá.",
     "تشير هذه النسخة الاحتياطية إلى مجلدات غير مجلدات هذا الجهاز. سيكتب التطبيق فيها أو يفحصها.",
     "此备份指定的文件夹与本设备的不同。应用将写入或扫描这些文件夹。"},
    {"restore_folders_keep", "Garder les miens", "Keep mine", "Mantener los míos", "الاحتفاظ بمجلداتي", "保留我的"},
    {"restore_folders_use", "Utiliser ceux-ci", "Use these", "Usar estas", "استخدام هذه", "使用这些"},

    // The download action of films and episodes
    {"download_action", "Télécharger", "Download", "Descargar", "تنزيل", "下载"},
    {"download_queued", "Ajouté aux téléchargements", "Added to downloads", "Añadido a las descargas",
     "أضيف إلى التنزيلات", "已加入下载"},
    {"download_already", "Déjà dans les téléchargements", "Already in downloads", "Ya está en las descargas",
     "موجود بالفعل في التنزيلات", "已在下载列表中"},
    {"download_queued_many", "%s ajouté(s) aux téléchargements", "%s added to downloads",
     "%s añadido(s) a las descargas", "أضيف %s إلى التنزيلات", "已将 %s 项加入下载"},
    {"download_selection", "TÉLÉCHARGER", "DOWNLOAD", "DESCARGAR", "تنزيل", "下载"},
};

// Pairs a language code with the name shown for it. Each name is written in its own language, so
// one text is enough and no column per UI language is needed: readers recognise their own language
// whatever the UI is set to.
struct LanguageLabel {
    const char *code;
    // UTF-8, with the flag as part of the text. The flag and the Arabic and Chinese names lie
    // outside Latin-1, so reading this field the way the code is read would garble it.
    const char *label;
};

// Searched by code, so the order here need not follow kLanguages. Nothing ties the two lists
// together at compile time: a code spelt differently here, or left out, simply gets no label and
// is shown as the bare code.
constexpr LanguageLabel kLabels[] = {
    {"fr", "Français 🇫🇷"},
    {"en", "English 🇺🇸"},
    {"es", "Español 🇪🇸"},
    {"ar", "العربية 🇸🇦"},
    {"zh", "中文 🇨🇳"},
};

// Turns a position in kLanguages into the field that holds its text. For the movies row, position
// 2 gives "PELÍCULAS", and kLanguages[2] is "es". The pointer leads to a string literal, so it
// stays valid for the whole run.
const char *column(const UiTextRow &row, std::size_t language)
{
    // Named fields cannot be indexed like an array, so the order is spelt out by hand. Reordering
    // kLanguages alone would leave these cases as they are and give each moved language the texts
    // of another.
    switch (language) {
    case 0: return row.fr;
    case 1: return row.en;
    case 2: return row.es;
    case 3: return row.ar;
    // Position 4, Chinese, is the default instead of a case of its own, so the function returns a
    // field for any index. A sixth language without its own case would land here too and show
    // Chinese texts without an error.
    default: return row.zh;
    }
}

// The run-time form of kRows, filled by its constructor and handed out as const by table().
// Callers receive references and pointers into it, so its members must not be replaced or moved
// once it is built.
struct Table {
    QStringList languages;
    // In row order, so keys.at(r) is the key of kRows[r]. The constructor relies on this pairing
    // when it fills the maps.
    QStringList keys;
    // In language order; five entries are found faster by comparing codes than by hashing.
    std::array<UiTextMap, kLanguages.size()> maps;

    // Works in three steps, the last of which needs the second: the codes, then the keys, then one
    // map per language that takes its keys from the finished list. All texts are converted here,
    // so a later lookup converts nothing and only has to find the key.
    Table()
    {
        // Appending in order gives languages the same positions as kLanguages, "fr" at 0 to "zh"
        // at 4. uiTextMap depends on that, because it uses the position of a code as the index of
        // its map.
        for (const char *code : kLanguages)
            languages << QString::fromLatin1(code);
        keys.reserve(qsizetype(std::size(kRows)));
        // Adds one key for each row and skips none. Leaving a row out would move the later keys up
        // by one, pair them with the texts of the row before theirs, and make the last index below
        // run past the end of the list.
        for (const UiTextRow &row : kRows)
            keys << QString::fromLatin1(row.key);
        // l is both the slot in maps and the column to read: at l = 1, maps[1] receives the
        // English texts, and languages.at(1) is "en". Each map is finished before the next is
        // begun.
        for (std::size_t l = 0; l < kLanguages.size(); ++l) {
            // A reference, so the entries land in the array itself. A copy would be filled and
            // thrown away, the maps would stay empty, and translate() would show the keys instead
            // of the texts.
            UiTextMap &map = maps[l];
            // One entry per row is coming, so the final size is known and the map need not grow
            // step by step. This changes the cost only, not the content.
            map.reserve(qsizetype(std::size(kRows)));
            // For r = 2 and l = 0 this stores "tv_channels" with "CHAÎNES TV" in the French map.
            // The key comes from the list rather than from a new conversion, so the copies can
            // share one set of characters through QString's implicit sharing. The texts are read
            // as UTF-8, which the accents, the Arabic and the Chinese need, so the literals must
            // reach the program in that encoding.
            for (std::size_t r = 0; r < std::size(kRows); ++r)
                map.insert(keys.at(qsizetype(r)), QString::fromUtf8(column(kRows[r], l)));
        }
    }
};

// Built once, thread-safe, on the first lookup; read-only afterwards.
const Table &table()
{
    // A function-local static is built when control first reaches it. As a global it would be
    // built at start-up, in an order relative to the globals of other source files that C++ does
    // not fix, and a lookup made by one of those could come too early.
    static const Table t;
    // The one instance lives until the program's static objects are destroyed, so what callers
    // take from it is not theirs to free.
    return t;
}

} // namespace

// Gives the codes in the order of kLanguages. Texts::languages() passes them to QML as a constant
// property, which holds because the list does not change once built. If this is the first lookup,
// it also pays for building the maps, though only the codes are asked for.
const QStringList &uiTextLanguages()
{
    return table().languages;
}

// Finds the map of a language by comparing the code with each entry in turn. The match is exact
// and case-sensitive: "es" leads to maps[2], while "ES" and "es_MX" give null. Callers must test
// for null, as translate() does before it turns to French. The pointer leads into the shared
// table, so it must not be deleted.
const UiTextMap *uiTextMap(const QString &languageCode)
{
    const Table &t = table();
    // Counts by index because the position found in languages is needed again to pick the map.
    // Both have the length of kLanguages, so an index that is valid here is valid in maps too.
    for (qsizetype i = 0; i < t.languages.size(); ++i) {
        if (t.languages.at(i) == languageCode)
            return &t.maps[std::size_t(i)];
    }
    // Null tells the caller that the language is unknown. An empty map could not do that:
    // translate() would find no key in it and show the bare keys instead of the French texts.
    return nullptr;
}

// Gives the key of each row in the order of kRows, the same list for all languages. It allows a
// walk through the whole table, whereas translate() answers for one key at a time and returns a
// missing one unchanged.
const QStringList &uiTextKeys()
{
    return table().keys;
}

// Reads kLabels directly, so it neither needs nor builds the table. The result does not depend on
// the current language: "ar" gives the Arabic name in a French UI as well.
QString uiLanguageLabel(const QString &languageCode)
{
    for (const LanguageLabel &l : kLabels) {
        // QLatin1String wraps the literal without copying it, so no temporary QString is made for
        // each comparison. Case counts here too: "en" gives "English 🇺🇸", "EN" does not.
        if (languageCode == QLatin1String(l.code))
            return QString::fromUtf8(l.label);
    }
    // An unknown code serves as its own label, so there is still something to show, much as
    // translate() shows a key it cannot find. For example, "de" comes back as "de".
    return languageCode;
}

} // namespace kelm
