// Velkoran Zu script tools: the table of every module's script installer.
// It names every module, so it stands above them all; the rest of the
// script tools reach the modules through it.
#include "zu_wextools.h"

#include "zu_actor.h"
#include "zu_animatedsprite.h"
#include "zu_array.h"
#include "zu_automat.h"
#include "zu_base.h"
#include "zu_baseed.h"
#include "zu_bitmap.h"
#include "zu_converter3d.h"
#include "zu_crunch.h"
#include "zu_crypt.h"
#include "zu_driver.h"
#include "zu_dsp.h"
#include "zu_eng3d.h"
#include "zu_eventbox.h"
#include "zu_field.h"
#include "zu_fifo.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_filememory.h"
#include "zu_filevirtual.h"
#include "zu_fog.h"
#include "zu_font.h"
#include "zu_geom.h"
#include "zu_grapheditor.h"
#include "zu_groundgenerator.h"
#include "zu_hashtable.h"
#include "zu_help.h"
#include "zu_importer3d.h"
#include "zu_joystick.h"
#include "zu_kesta.h"
#include "zu_keyboard.h"
#include "zu_light.h"
#include "zu_liquid.h"
#include "zu_list.h"
#include "zu_localizer.h"
#include "zu_lowmem.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_memarray.h"
#include "zu_memsecure.h"
#include "zu_model.h"
#include "zu_mouse.h"
#include "zu_network.h"
#include "zu_obj3d.h"
#include "zu_octree.h"
#include "zu_packfile.h"
#include "zu_particle.h"
#include "zu_path.h"
#include "zu_pathfind.h"
#include "zu_physic.h"
#include "zu_player.h"
#include "zu_plugin.h"
#include "zu_profile.h"
#include "zu_projectile.h"
#include "zu_render.h"
#include "zu_scn3d.h"
#include "zu_screen.h"
#include "zu_shadow3d.h"
#include "zu_skin.h"
#include "zu_sound.h"
#include "zu_soundmixer.h"
#include "zu_str.h"
#include "zu_stringarray.h"
#include "zu_sys.h"
#include "zu_treenode.h"
#include "zu_unicode.h"
#include "zu_velkoran.h"
#include "zu_videostream.h"
#include "zu_virtualmem.h"
#include "zu_weapon.h"
#include "zu_wex.h"
#include "zu_winbox.h"
#include "zu_world3d.h"
#include "zu_xarray.h"

namespace {

// Binds the script operations of the listed modules to one Wex class by calling a fixed table of
// installer functions on it. The typedef gives the signature the table's entries share: they take
// the class and return an int. The table is constant and private to this file, so the one public
// function is the way in, and it hands the same class pointer to one installer after another, from
// zu_velkoran_ginstall to zu_plugin_ginstall. No state is kept between calls, so a second call
// with the same class runs the whole table again.
typedef int (*tginstall)(zu_twex *);

// Every module's installer, in binding order. Modules without script
// operations yet join in their places as they gain them.
const tginstall installers[] = {
    zu_velkoran_ginstall,    zu_array_ginstall,      zu_bitmap_ginstall,      zu_crunch_ginstall,
    zu_crypt_ginstall,       zu_driver_ginstall,     zu_dsp_ginstall,         zu_eng3d_ginstall,
    zu_fifo_ginstall,        zu_file_ginstall,       zu_filechunck_ginstall,  zu_filememory_ginstall,
    zu_filevirtual_ginstall, zu_network_ginstall,    zu_base_ginstall,        zu_actor_ginstall,
    zu_physic_ginstall,      zu_automat_ginstall,    zu_model_ginstall,       zu_player_ginstall,
    zu_localizer_ginstall,   zu_projectile_ginstall, zu_eventbox_ginstall,    zu_light_ginstall,
    zu_particle_ginstall,    zu_liquid_ginstall,     zu_videostream_ginstall, zu_animatedsprite_ginstall,
    zu_weapon_ginstall,      zu_baseed_ginstall,     zu_groundgenerator_ginstall,
    zu_wex_ginstall,         zu_help_ginstall,
    zu_joystick_ginstall,    zu_keyboard_ginstall,    zu_field_ginstall,
    zu_list_ginstall,        zu_kesta_ginstall,      zu_grapheditor_ginstall, zu_material3d_ginstall, zu_lowmem_ginstall,
    zu_mem_ginstall,
    zu_memarray_ginstall,    zu_memsecure_ginstall,  zu_mouse_ginstall,       zu_obj3d_ginstall,
    zu_octree_ginstall,      zu_packfile_ginstall,   zu_path_ginstall,        zu_pathfind_ginstall,
    zu_screen_ginstall,      zu_fog_ginstall,        zu_shadow3d_ginstall,
    zu_sound_ginstall,       zu_soundmixer_ginstall, zu_scn3d_ginstall,       zu_geom_ginstall,
    zu_str_ginstall,         zu_unicode_ginstall,    zu_sys_ginstall,         zu_profile_ginstall,
    zu_render_ginstall,      zu_virtualmem_ginstall, zu_font_ginstall,        zu_winbox_ginstall,
    zu_world3d_ginstall,     zu_skin_ginstall,
    zu_xarray_ginstall,      zu_hashtable_ginstall,  zu_treenode_ginstall,    zu_importer3d_ginstall, zu_converter3d_ginstall, zu_plugin_ginstall,
};

} // namespace

// The class pointer goes to the installers as it came, with no null test here, so what a null
// class does is up to them. Nothing is returned: the int an installer gives back is dropped, and a
// caller cannot learn from this function whether a module was bound.
void zu_wextools_moduleginstall(zu_twex *wexclass)
{
    // The loop takes its length from the table, so an added or removed entry needs no count
    // changed here. Calls follow the table's order: zu_velkoran_ginstall, then zu_array_ginstall,
    // then zu_bitmap_ginstall and so on, which means that moving an entry also moves the moment
    // its module is bound. A null entry is passed over and the ones after it still run; a result
    // of any value does not end the loop either.
    for (tginstall install : installers)
        if (install != nullptr) install(wexclass);
}
