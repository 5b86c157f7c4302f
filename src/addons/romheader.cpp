// Cartridge header helpers and the publisher table.
#include "addons/romheader.h"

#include <cstring>

RomHeader RomHeader_FromBytes(const u8* bytes) {
    RomHeader h;
    std::memcpy(&h, bytes, sizeof(h));
    return h;
}

u64 RomHeader_DeviceSize(u8 cardSize) {
    // Capacities above 2^32 bytes cannot exist; clamp the shift so a corrupt byte stays defined.
    const unsigned shift = cardSize > 15 ? 15 : cardSize;
    return static_cast<u64>(0x20000) << shift;
}

namespace {
struct MakerEntry {
    u16 code;
    const char* name;
};

// Codes 10, DL and E1 appear in the licensee list without a known publisher.
constexpr MakerEntry MAKER_TABLE[] = {
    {0x3130, "Nintendo"},                                           // 01
    {0x3230, "Rocket Games"},                                       // 02
    {0x3330, "Imagineer-Zoom"},                                     // 03
    {0x3430, "Gray Matter"},                                        // 04
    {0x3530, "Zamuse"},                                             // 05
    {0x3630, "Falcom"},                                             // 06
    {0x3730, "Enix"},                                               // 07
    {0x3830, "Capcom"},                                             // 08
    {0x3930, "Hot B Co."},                                          // 09
    {0x4130, "Jaleco"},                                             // 0A
    {0x4230, "Coconuts Japan"},                                     // 0B
    {0x4330, "Coconuts Japan/G.X.Media"},                           // 0C
    {0x4430, "Micronet"},                                           // 0D
    {0x4530, "Technos"},                                            // 0E
    {0x4630, "Mebio Software"},                                     // 0F
    {0x4730, "Shouei System"},                                      // 0G
    {0x4830, "Starfish"},                                           // 0H
    {0x4A30, "Mitsui Fudosan/Dentsu"},                              // 0J
    {0x4C30, "Warashi Inc."},                                       // 0L
    {0x4E30, "Nowpro"},                                             // 0N
    {0x5030, "Game Village"},                                       // 0P
    {0x3031, "Unknown"},                                            // 10
    {0x3231, "Infocom"},                                            // 12
    {0x3331, "Electronic Arts Japan"},                              // 13
    {0x3531, "Cobra Team"},                                         // 15
    {0x3631, "Human/Field"},                                        // 16
    {0x3731, "KOEI"},                                               // 17
    {0x3831, "Hudson Soft"},                                        // 18
    {0x3931, "S.C.P."},                                             // 19
    {0x4131, "Yanoman"},                                            // 1A
    {0x4331, "Tecmo Products"},                                     // 1C
    {0x4431, "Japan Glary Business"},                               // 1D
    {0x4531, "Forum/OpenSystem"},                                   // 1E
    {0x4631, "Virgin Games (Japan)"},                               // 1F
    {0x4731, "SMDE"},                                               // 1G
    {0x4A31, "Daikokudenki"},                                       // 1J
    {0x5031, "Creatures Inc."},                                     // 1P
    {0x5131, "TDK Deep Impresion"},                                 // 1Q
    {0x3032, "Destination Software/KSS"},                           // 20
    {0x3132, "Sunsoft/Tokai Engineering"},                          // 21
    {0x3232, "POW (Planning Office Wada)/VR 1 Japan"},              // 22
    {0x3332, "Micro World"},                                        // 23
    {0x3532, "San-X"},                                              // 25
    {0x3632, "Enix"},                                               // 26
    {0x3732, "Loriciel/Electro Brain"},                             // 27
    {0x3832, "Kemco Japan"},                                        // 28
    {0x3932, "Seta"},                                               // 29
    {0x4132, "Culture Brain"},                                      // 2A
    {0x4332, "Palsoft"},                                            // 2C
    {0x4432, "Visit Co., Ltd."},                                    // 2D
    {0x4532, "Intec"},                                              // 2E
    {0x4632, "System Sacom"},                                       // 2F
    {0x4732, "Poppo"},                                              // 2G
    {0x4832, "Ubisoft Japan"},                                      // 2H
    {0x4A32, "Media Works"},                                        // 2J
    {0x4B32, "NEC InterChannel"},                                   // 2K
    {0x4C32, "Tam"},                                                // 2L
    {0x4D32, "Gajin/Jordan"},                                       // 2M
    {0x4E32, "Smilesoft"},                                          // 2N
    {0x5132, "Mediakite"},                                          // 2Q
    {0x3033, "Viacom"},                                             // 30
    {0x3133, "Carrozzeria"},                                        // 31
    {0x3233, "Dynamic"},                                            // 32
    {0x3433, "Magifact"},                                           // 34
    {0x3533, "Hect"},                                               // 35
    {0x3633, "Codemasters"},                                        // 36
    {0x3733, "Taito/GAGA Communications"},                          // 37
    {0x3833, "Laguna"},                                             // 38
    {0x3933, "Telstar Fun & Games/Event/Taito"},                    // 39
    {0x4233, "Arcade Zone Ltd"},                                    // 3B
    {0x4333, "Entertainment International/Empire Software"},        // 3C
    {0x4433, "Loriciel"},                                           // 3D
    {0x4533, "Gremlin Graphics"},                                   // 3E
    {0x4633, "K.Amusement Leasing Co."},                            // 3F
    {0x3034, "Seika Corp."},                                        // 40
    {0x3134, "Ubisoft Entertainment"},                              // 41
    {0x3234, "Sunsoft US"},                                         // 42
    {0x3434, "Life Fitness"},                                       // 44
    {0x3634, "System 3"},                                           // 46
    {0x3734, "Spectrum Holobyte"},                                  // 47
    {0x3934, "IREM"},                                               // 49
    {0x4234, "Raya Systems"},                                       // 4B
    {0x4334, "Renovation Products"},                                // 4C
    {0x4434, "Malibu Games"},                                       // 4D
    {0x4634, "Eidos"},                                              // 4F
    {0x4734, "Playmates Interactive"},                              // 4G
    {0x4A34, "Fox Interactive"},                                    // 4J
    {0x4B34, "Time Warner Interactive"},                            // 4K
    {0x5134, "Disney Interactive"},                                 // 4Q
    {0x5334, "Black Pearl"},                                        // 4S
    {0x5534, "Advanced Productions"},                               // 4U
    {0x5834, "GT Interactive"},                                     // 4X
    {0x5934, "RARE"},                                               // 4Y
    {0x5A34, "Crave Entertainment"},                                // 4Z
    {0x3035, "Absolute Entertainment"},                             // 50
    {0x3135, "Acclaim"},                                            // 51
    {0x3235, "Activision"},                                         // 52
    {0x3335, "American Sammy"},                                     // 53
    {0x3435, "Take 2 Interactive"},                                 // 54
    {0x3535, "Hi Tech"},                                            // 55
    {0x3635, "LJN LTD."},                                           // 56
    {0x3835, "Mattel"},                                             // 58
    {0x4135, "Mindscape/Red Orb Ent."},                             // 5A
    {0x4235, "Romstar"},                                            // 5B
    {0x4335, "Taxan"},                                              // 5C
    {0x4435, "Midway"},                                             // 5D
    {0x4635, "American Softworks"},                                 // 5F
    {0x4735, "Majesco Sales Inc"},                                  // 5G
    {0x4835, "3DO"},                                                // 5H
    {0x4B35, "Hasbro"},                                             // 5K
    {0x4C35, "NewKidCo"},                                           // 5L
    {0x4D35, "Telegames"},                                          // 5M
    {0x4E35, "Metro3D"},                                            // 5N
    {0x5035, "Vatical Entertainment"},                              // 5P
    {0x5135, "LEGO Media"},                                         // 5Q
    {0x5335, "Xicat Interactive"},                                  // 5S
    {0x5435, "Cryo Interactive"},                                   // 5T
    {0x5735, "Red Storm Ent./BKN Ent."},                            // 5W
    {0x5835, "Microids"},                                           // 5X
    {0x5A35, "Conspiracy Entertainment Corp."},                     // 5Z
    {0x3036, "Titus Interactive Studios"},                          // 60
    {0x3136, "Virgin Interactive"},                                 // 61
    {0x3236, "Maxis"},                                              // 62
    {0x3436, "LucasArts Entertainment"},                            // 64
    {0x3736, "Ocean"},                                              // 67
    {0x3936, "Electronic Arts"},                                    // 69
    {0x4236, "Laser Beam"},                                         // 6B
    {0x4536, "Elite Systems Ltd."},                                 // 6E
    {0x4636, "Electro Brain"},                                      // 6F
    {0x4736, "The Learning Company"},                               // 6G
    {0x4836, "BBC"},                                                // 6H
    {0x4A36, "Software 2000"},                                      // 6J
    {0x4C36, "BAM! Entertainment"},                                 // 6L
    {0x4D36, "Studio 3"},                                           // 6M
    {0x5136, "Classified Games"},                                   // 6Q
    {0x5336, "TDK Mediactive"},                                     // 6S
    {0x5536, "DreamCatcher"},                                       // 6U
    {0x5636, "JoWood Productions"},                                 // 6V
    {0x5736, "SEGA"},                                               // 6W
    {0x5836, "Wannado Edition"},                                    // 6X
    {0x5936, "LSP"},                                                // 6Y
    {0x5A36, "ITE Media"},                                          // 6Z
    {0x3037, "Infogrames"},                                         // 70
    {0x3137, "Interplay"},                                          // 71
    {0x3237, "JVC Musical Industries Inc"},                         // 72
    {0x3337, "Parker Brothers"},                                    // 73
    {0x3537, "SCI"},                                                // 75
    {0x3837, "THQ"},                                                // 78
    {0x3937, "Accolade"},                                           // 79
    {0x4137, "Triffix Ent. Inc."},                                  // 7A
    {0x4337, "Microprose Software"},                                // 7C
    {0x4437, "Universal Interactive/Sierra/Simon & Schuster"},      // 7D
    {0x4637, "Kemco"},                                              // 7F
    {0x4737, "Rage Software"},                                      // 7G
    {0x4837, "Encore"},                                             // 7H
    {0x4A37, "Zoo"},                                                // 7J
    {0x4B37, "BVM"},                                                // 7K
    {0x4C37, "Simon & Schuster Interactive"},                       // 7L
    {0x4D37, "Asmik Ace Entertainment Inc./AIA"},                   // 7M
    {0x4E37, "Empire Interactive"},                                 // 7N
    {0x5137, "Jester Interactive"},                                 // 7Q
    {0x5437, "Scholastic"},                                         // 7T
    {0x5537, "Ignition Entertainment"},                             // 7U
    {0x5737, "Stadlbauer"},                                         // 7W
    {0x3038, "Misawa"},                                             // 80
    {0x3138, "Teichiku"},                                           // 81
    {0x3238, "Namco Ltd."},                                         // 82
    {0x3338, "LOZC"},                                               // 83
    {0x3438, "KOEI"},                                               // 84
    {0x3638, "Tokuma Shoten Intermedia"},                           // 86
    {0x3738, "Tsukuda Original"},                                   // 87
    {0x3838, "DATAM-Polystar"},                                     // 88
    {0x4238, "Bulletproof Software"},                               // 8B
    {0x4338, "Vic Tokai Inc."},                                     // 8C
    {0x4538, "Character Soft"},                                     // 8E
    {0x4638, "I'Max"},                                              // 8F
    {0x4738, "Saurus"},                                             // 8G
    {0x4A38, "General Entertainment"},                              // 8J
    {0x4E38, "Success"},                                            // 8N
    {0x5038, "SEGA Japan"},                                         // 8P
    {0x3039, "Takara Amusement"},                                   // 90
    {0x3139, "Chun Soft"},                                          // 91
    {0x3239, "Video System/McO'River"},                             // 92
    {0x3339, "BEC"},                                                // 93
    {0x3539, "Varie"},                                              // 95
    {0x3639, "Yonezawa/S'pal"},                                     // 96
    {0x3739, "Kaneko"},                                             // 97
    {0x3939, "Victor Interactive Software/Pack in Video"},          // 99
    {0x4139, "Nichibutsu/Nihon Bussan"},                            // 9A
    {0x4239, "Tecmo"},                                              // 9B
    {0x4339, "Imagineer"},                                          // 9C
    {0x4639, "Nova"},                                               // 9F
    {0x4739, "Den'Z"},                                              // 9G
    {0x4839, "Bottom Up"},                                          // 9H
    {0x4A39, "TGL"},                                                // 9J
    {0x4C39, "Hasbro Japan"},                                       // 9L
    {0x4E39, "Marvelous Entertainment"},                            // 9N
    {0x5039, "Keynet Inc."},                                        // 9P
    {0x5139, "Hands-On Entertainment"},                             // 9Q
    {0x3041, "Telenet"},                                            // A0
    {0x3141, "Hori"},                                               // A1
    {0x3441, "Konami"},                                             // A4
    {0x3541, "K.Amusement Leasing Co."},                            // A5
    {0x3641, "Kawada"},                                             // A6
    {0x3741, "Takara"},                                             // A7
    {0x3941, "Technos Japan Corp."},                                // A9
    {0x4141, "JVC/Victor Musical Industries"},                      // AA
    {0x4341, "Toei Animation"},                                     // AC
    {0x4441, "Toho"},                                               // AD
    {0x4641, "Namco"},                                              // AF
    {0x4741, "Media Rings Corporation"},                            // AG
    {0x4841, "J-Wing"},                                             // AH
    {0x4A41, "Pioneer LDC"},                                        // AJ
    {0x4B41, "KID"},                                                // AK
    {0x4C41, "Mediafactory"},                                       // AL
    {0x5041, "Infogrames Hudson"},                                  // AP
    {0x5141, "Kiratto/Ludic Inc"},                                  // AQ
    {0x3042, "Acclaim Japan"},                                      // B0
    {0x3142, "ASCII"},                                              // B1
    {0x3242, "Bandai"},                                             // B2
    {0x3442, "Enix"},                                               // B4
    {0x3642, "HAL Laboratory"},                                     // B6
    {0x3742, "SNK"},                                                // B7
    {0x3942, "Pony Canyon Hanbai"},                                 // B9
    {0x4142, "Culture Brain"},                                      // BA
    {0x4242, "Sunsoft"},                                            // BB
    {0x4342, "Toshiba EMI"},                                        // BC
    {0x4442, "Sony Imagesoft"},                                     // BD
    {0x4642, "Sammy"},                                              // BF
    {0x4742, "Magical"},                                            // BG
    {0x4842, "Visco"},                                              // BH
    {0x4A42, "Compile"},                                            // BJ
    {0x4C42, "MTO Inc."},                                           // BL
    {0x4E42, "Sunrise Interactive"},                                // BN
    {0x5042, "Global A Entertainment"},                             // BP
    {0x5142, "Fuuki"},                                              // BQ
    {0x3043, "Taito"},                                              // C0
    {0x3243, "Kemco"},                                              // C2
    {0x3343, "Square"},                                             // C3
    {0x3443, "Tokuma Shoten"},                                      // C4
    {0x3543, "Data East"},                                          // C5
    {0x3643, "Tonkin House"},                                       // C6
    {0x3843, "Koei"},                                               // C8
    {0x4143, "Konami/Ultra/Palcom"},                                // CA
    {0x4243, "NTVIC/VAP"},                                          // CB
    {0x4343, "Use Co., Ltd."},                                      // CC
    {0x4443, "Meldac"},                                             // CD
    {0x4543, "Pony Canyon"},                                        // CE
    {0x4643, "Angel/Sotsu Agency/Sunrise"},                         // CF
    {0x4A43, "Boss"},                                               // CJ
    {0x4743, "Yumedia/Aroma Co., Ltd"},                             // CG
    {0x4B43, "Axela/Crea-Tech"},                                    // CK
    {0x4C43, "Sekaibunka-Sha/Sumire kobo/Marigul Management Inc."}, // CL
    {0x4D43, "Konami Computer Entertainment Osaka"},                // CM
    {0x5043, "Enterbrain"},                                         // CP
    {0x3044, "Taito/Disco"},                                        // D0
    {0x3144, "Sofel"},                                              // D1
    {0x3244, "Quest/Bothtec"},                                      // D2
    {0x3344, "Sigma/ASK Kodansha Co., Ltd."},                       // D3
    {0x3444, "Naxat"},                                              // D4
    {0x3644, "Naxat"},                                              // D6
    {0x3744, "Copya System"},                                       // D7
    {0x3844, "Capcom Co., Ltd."},                                   // D8
    {0x3944, "Banpresto"},                                          // D9
    {0x4144, "TOMY"},                                               // DA
    {0x4244, "LJN Japan"},                                          // DB
    {0x4444, "NCS"},                                                // DD
    {0x4544, "Human Entertainment"},                                // DE
    {0x4644, "Altron"},                                             // DF
    {0x4744, "Jaleco"},                                             // DG
    {0x4844, "Gaps Inc."},                                          // DH
    {0x4C44, "Unknown"},                                            // DL
    {0x4E44, "Elf"},                                                // DN
    {0x3045, "Jaleco"},                                             // E0
    {0x3145, "Unknown"},                                            // E1
    {0x3245, "Yutaka"},                                             // E2
    {0x3345, "Varie"},                                              // E3
    {0x3445, "T&ESoft"},                                            // E4
    {0x3545, "Epoch"},                                              // E5
    {0x3745, "Athena"},                                             // E7
    {0x3845, "Asmik"},                                              // E8
    {0x3945, "Natsume"},                                            // E9
    {0x4145, "King Records"},                                       // EA
    {0x4245, "Atlus"},                                              // EB
    {0x4345, "Epic/Sony Records"},                                  // EC
    {0x4545, "IGS"},                                                // EE
    {0x4745, "Chatnoir"},                                           // EG
    {0x4845, "Right Stuff"},                                        // EH
    {0x4C45, "Spike"},                                              // EL
    {0x4D45, "Konami Computer Entertainment Tokyo"},                // EM
    {0x4E45, "Alphadream Corporation"},                             // EN
    {0x3046, "A Wave"},                                             // F0
    {0x3146, "Motown Software"},                                    // F1
    {0x3246, "Left Field Entertainment"},                           // F2
    {0x3346, "Extreme Ent. Grp."},                                  // F3
    {0x3446, "TecMagik"},                                           // F4
    {0x3946, "Cybersoft"},                                          // F9
    {0x4246, "Psygnosis"},                                          // FB
    {0x4546, "Davidson/Western Tech."},                             // FE
    {0x3147, "PCCW Japan"},                                         // G1
    {0x3447, "KiKi Co Ltd"},                                        // G4
    {0x3547, "Open Sesame Inc."},                                   // G5
    {0x3647, "Sims"},                                               // G6
    {0x3747, "Broccoli"},                                           // G7
    {0x3847, "Avex"},                                               // G8
    {0x3947, "D3 Publisher"},                                       // G9
    {0x4247, "Konami Computer Entertainment Japan"},                // GB
    {0x4447, "Square-Enix"},                                        // GD
    {0x4849, "Yojigen"},                                            // IH
};
static_assert(sizeof(MAKER_TABLE) / sizeof(MAKER_TABLE[0]) == 309, "licensee list has 309 entries");
} // namespace

const char* LookupMakerName(u16 makerCode) {
    for (const MakerEntry& e : MAKER_TABLE)
        if (e.code == makerCode) return e.name;
    return "Unknown";
}
