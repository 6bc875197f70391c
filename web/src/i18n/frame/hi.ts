// Hindi words of the panel frames.
export const FR_HI: Record<string, string> = {
  'fr.k.brief': 'ब्रीफ़',
  'fr.k.sealed': 'संस्थान प्रणाली',
  'own.unknown': 'इस विंडो में दिखाने को कुछ नहीं है। आप इसे बंद कर सकते हैं।',
};
