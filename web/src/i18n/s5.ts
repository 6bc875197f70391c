// Office catalogue shared by the Office screens: the Office's places and navigation words, in every language.
export const S5_EN: Record<string, string> = {
  'ofc.p.today': 'Office today',
  'ofc.p.rooms': 'Rooms',
  'ofc.p.projects': 'Projects',
  'ofc.p.accounts': 'Accounts',
  'ofc.p.join': 'Join a unit',
  'ag.place': 'Agency',
  'onav.p.batch': 'My batch',
  'onav.p.people': 'People',
  'onav.p.rules': 'Rules',
};
export const S5_HI: Record<string, string> = {
  'ofc.p.today': 'आज का ऑफ़िस',
  'ofc.p.rooms': 'कमरे',
  'ofc.p.projects': 'प्रोजेक्ट',
  'ofc.p.accounts': 'खाते',
  'ofc.p.join': 'किसी इकाई से जुड़ें',
  'ag.place': 'एजेंसी',
  'onav.p.batch': 'मेरा बैच',
  'onav.p.people': 'लोग',
  'onav.p.rules': 'नियम',
};
export const S5_TA: Record<string, string> = {
  'ofc.p.today': 'இன்றைய அலுவலகம்',
  'ofc.p.rooms': 'அறைகள்',
  'ofc.p.projects': 'திட்டங்கள்',
  'ofc.p.accounts': 'கணக்குகள்',
  'ofc.p.join': 'ஒரு பிரிவில் சேருங்கள்',
  'ag.place': 'முகமை',
  'onav.p.batch': 'என் தொகுதி',
  'onav.p.people': 'நபர்கள்',
  'onav.p.rules': 'விதிகள்',
};
export const S5_TE: Record<string, string> = {
  'ofc.p.today': 'ఈరోజు ఆఫీసు',
  'ofc.p.rooms': 'గదులు',
  'ofc.p.projects': 'ప్రాజెక్టులు',
  'ofc.p.accounts': 'ఖాతాలు',
  'ofc.p.join': 'ఒక విభాగంలో చేరండి',
  'ag.place': 'ఏజెన్సీ',
  'onav.p.batch': 'నా బ్యాచ్',
  'onav.p.people': 'వ్యక్తులు',
  'onav.p.rules': 'నియమాలు',
};
