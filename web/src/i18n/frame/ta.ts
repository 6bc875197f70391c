// Tamil words of the panel frames.
export const FR_TA: Record<string, string> = {
  'fr.k.brief': 'பணிக்குறிப்பு',
  'fr.k.sealed': 'நிறுவன அமைப்பு',
  'own.unknown': 'இந்தச் சாளரத்தில் காட்ட எதுவும் இல்லை. இதை மூடலாம்.',
};
